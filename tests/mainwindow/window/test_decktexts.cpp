// The deck info panels' texts as the real window paints them, in the fonts the form gives
// them: the time texts "h:mm:ss:cc" and their captions fit their labels whole in the compact
// views, and a title too long for the deck header ends with an ellipsis before the BPM.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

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

// `text` painted alone in the label's font, on black, wide enough for all of it: its lit width.
int wholeWidth(const QLabel* l, const QString& text)
{
    const QFontMetrics fm(l->font());
    QImage img(fm.horizontalAdvance(text) + 20, l->height(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setFont(l->font());
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, img.width() - 20, img.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    const auto [a, b] = litColumns(img, img.rect());
    return a < 0 ? 0 : b - a + 1;
}

// The panel that holds `label`, photographed, and the label's rectangle in it.
QImage panelShot(QLabel* label, QRect* at)
{
    QWidget* panel = label->parentWidget();
    *at = label->geometry();
    return panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(DeckTexts, TimeTextsAndTheirCaptionsFitTheirLabelsInTheCompactViews)
{
    WindowRig rig;
    Tform1& w = *rig.form;
    for (auto view : {&Tform1::medium, &Tform1::full}) {
        (w.*view)();
        for (const char* name : {"lelapsed1", "lremain1", "lelapsed2", "lremain2", "Label2", "Label1", "Label10", "Label8"}) {
            SCOPED_TRACE(std::string(name) + (view == &Tform1::medium ? " Essential" : " Minimal"));
            auto* l = w.get<QLabel>(QLatin1String(name));
            ASSERT_NE(l, nullptr);
            ASSERT_TRUE(l->isVisibleTo(&w));
            const bool caption = QLatin1String(name).startsWith(QLatin1String("Label"));
            if (!caption) l->setText(QStringLiteral("0:01:25:00"));
            QRect at;
            const QImage shot = panelShot(l, &at);
            const auto [first, last] = litColumns(shot, at);
            ASSERT_GE(first, 0) << "nothing painted";
            // (a pixel either way: the label places the text on its own sub-pixel grid)
            EXPECT_NEAR(last - first + 1, wholeWidth(l, l->text()), 1) << "\"" << l->text().toStdString() << "\" is cut";
            // and nothing of it runs past the label into its neighbour
            EXPECT_LT(last, at.right() + 1);
        }
    }
    w.normal();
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
