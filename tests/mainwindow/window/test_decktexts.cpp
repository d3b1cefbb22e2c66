// The decks' texts as the real window paints them, in the fonts the form gives them: the time
// texts "h:mm:ss:cc" whole in their labels (with their captions) or in the needle meters, in
// every view and performance preset, and a title too long for the deck header ends with an
// ellipsis before the BPM.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include "mainwindow/form/formbuilder.h"
#include "snkins/vr/tvrquorangularmeter.h"
#include "tests/mainwindow/support/decktone.h"
#include "tests/mainwindow/support/paintedpixels.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

// The columns (first, last) of `img` inside `area` whose pixels are lit (text on the black
// panel); (-1, -1) when none is.
std::pair<int, int> litColumns(const QImage& img, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(img.pixel(x, y)) > 60) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// `text` painted alone in `font`, on black, wide enough for all of it: its lit width.
int wholeWidth(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 20, fm.height() + 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, img.width() - 20, img.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    const auto [a, b] = litColumns(img, img.rect());
    return a < 0 ? 0 : b - a + 1;
}
int wholeWidth(const QLabel* l, const QString& text) { return wholeWidth(l->font(), text); }

// The panel that holds `label`, photographed, and the label's rectangle in it.
QImage panelShot(QLabel* label, QRect* at)
{
    QWidget* panel = label->parentWidget();
    *at = label->geometry();
    return panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Each deck's time texts at the longest a track of less than ten hours gives, in each view and
// preset: the header labels and their captions where they show (the compact views, and
// "Extended" while the needle meters are off), the meters' remaining and elapsed times where the
// meters show ("Extended" in the high preset).
TEST(DeckTexts, TimeTextsFitWholeInEveryViewAndPreset)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    // the jog wheels, which hold the meters, show once a deck holds a track
    for (int n = 1; n <= 2; ++n) ASSERT_TRUE(loadTone(rig, n)) << n;
    const QString longest = QStringLiteral("0:01:25:00");
    // the labels and captions: whole, and nothing of them past the label into its neighbour
    const auto labelFits = [&](QLabel* l) {
        const bool caption = l->objectName().startsWith(QLatin1String("Label"));
        if (!caption) l->setText(longest);
        QRect at;
        const QImage shot = panelShot(l, &at);
        const auto [first, last] = litColumns(shot, at);
        ASSERT_GE(first, 0) << "nothing painted";
        // (a pixel either way: the label places the text on its own sub-pixel grid)
        EXPECT_NEAR(last - first + 1, wholeWidth(l, l->text()), 1) << "\"" << l->text().toStdString() << "\" is cut";
        EXPECT_LT(last, at.right() + 1);
    };
    // a meter's time text: what it paints (the meter with the text less the meter without)
    // is as wide as the text alone and lies inside the meter's round panel
    const auto meterFits = [&](TVrQuorAngularMeter* vu, bool remain) {
        SCOPED_TRACE(remain ? "remaining" : "elapsed");
        const auto set = [&](const QString& t) { remain ? vu->setremain(t) : vu->setelapsed(t); };
        QWidget* panel = vu->parentWidget();
        set(QString());
        const QImage without = picture(panel);
        set(longest);
        const std::vector<QPoint> text = differing(without, picture(panel));
        ASSERT_FALSE(text.empty()) << "nothing painted";
        EXPECT_NEAR(bounds(text).width(), wholeWidth(remain ? vu->fontremain().Font : vu->fontelapsed().Font, longest), 1)
            << "the text is cut";
        EXPECT_TRUE(insideRound(text, panel, panel));
    };
    using Step = void (Tform1::*)();
    const struct {
        const char* view;
        Step show;
        const char* preset;
        Step apply;
        bool meters;  // the needle meters show the times, the labels do not
    } rows[] = {
        {"Extended", &Tform1::normal, "high", &Tform1::higp, true},
        {"Extended", &Tform1::normal, "medium", &Tform1::medp, false},
        {"Extended", &Tform1::normal, "low", &Tform1::lowp, false},
        {"Essential", &Tform1::medium, "high", &Tform1::higp, false},
        {"Essential", &Tform1::medium, "medium", &Tform1::medp, false},
        {"Essential", &Tform1::medium, "low", &Tform1::lowp, false},
        {"Minimal", &Tform1::full, "high", &Tform1::higp, false},
        {"Minimal", &Tform1::full, "medium", &Tform1::medp, false},
        {"Minimal", &Tform1::full, "low", &Tform1::lowp, false},
    };
    for (const auto& r : rows) {
        (w.*r.show)();
        (w.*r.apply)();
        for (int deck : {1, 2}) {
            SCOPED_TRACE(std::string(r.view) + ", " + r.preset + " preset, deck " + std::to_string(deck));
            const QString n = QString::number(deck);
            const QStringList labels = deck == 1 ? QStringList{"lelapsed1", "lremain1", "Label2", "Label1"}
                                                 : QStringList{"lelapsed2", "lremain2", "Label10", "Label8"};
            for (const QString& name : labels) {
                SCOPED_TRACE(name.toStdString());
                auto* l = w.get<QLabel>(name);
                ASSERT_NE(l, nullptr);
                ASSERT_EQ(l->isVisibleTo(&w), !r.meters);
                if (!r.meters) labelFits(l);
            }
            auto* vu = w.get<TVrQuorAngularMeter>(QStringLiteral("vu") + n);
            ASSERT_NE(vu, nullptr);
            ASSERT_EQ(vu->isVisibleTo(&w) && !w.form().covered(w.get<QWidget>(QStringLiteral("panelwheel") + n)), r.meters);
            if (r.meters) {
                meterFits(vu, true);
                meterFits(vu, false);
            }
        }
    }
    w.normal();
    w.higp();
}

TEST(DeckTexts, ALongTitleEndsWithAnEllipsisBeforeTheBpm)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    QString title;
    while (title.size() < 217) title += QStringLiteral("Extended Mix Of A Very Long Title ");
    title.truncate(217);
    for (int deck : {1, 2}) {
        SCOPED_TRACE(deck);
        auto* l = w.get<QLabel>(QStringLiteral("title%1").arg(deck));
        auto* bpm = w.get<QLabel>(QStringLiteral("lbpm%1").arg(deck));
        ASSERT_TRUE(l && bpm);
        // what the title paints: the panel with it less the panel without it
        l->setText(QString());
        QRect at;
        const QImage empty = panelShot(l, &at);
        l->setText(title);
        EXPECT_EQ(l->text(), title) << "the label keeps the whole title for those who read it";
        QImage shot = panelShot(l, &at);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == empty.pixel(x, y)) shot.setPixel(x, y, qRgb(0, 0, 0));
        const auto [first, last] = litColumns(shot, shot.rect());
        ASSERT_GE(first, 0);
        EXPECT_LT(last, bpm->x()) << "the title runs into the BPM display";
        // the painted text is the title cut with an ellipsis: its last glyph is the ellipsis's
        // three dots, so the text ends short of the label's edge rather than cut through a letter
        const QFontMetrics fm(l->font());
        const QString shown = fm.elidedText(title, Qt::ElideRight, l->contentsRect().width());
        ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_NEAR(last - first + 1, wholeWidth(l, shown), 1);
    }
}
