// A song grid of the kit (TquorGrid) as a SongGrid. Cells and counts are safe from any thread
// (the grid carries writes from other threads to its own).
#pragma once

#include <QPointer>

#include "mainwindow/logic/songgrid.h"
#include "mainwindow/views/widgetfocus.h"
#include "snkins/quor/tquorgrid.h"

// Every member reaches the grid through a QPointer, so once the grid is destroyed each call falls
// back: row count 0, empty cell text and name, current row -1, focus flags false, and the setters
// do nothing.
class GridView : public SongGrid {
public:
    explicit GridView(TquorGrid* grid) : g_(grid) {}
    TquorGrid* widget() const { return g_; }

    int rowCount() const override { return g_ ? g_->RowCount() : 0; }
    QString cell(int column, int row) const override { return g_ ? g_->Cells(column, row) : QString(); }
    void setCell(int column, int row, const QString& text) override
    {
        if (g_) g_->setCells(column, row, text);
    }
    void repaint() override
    {
        if (g_) g_->repaint();
    }

    QString gridName() const override { return g_ ? g_->objectName() : QString(); }
    // -1 answers only when the grid is gone.
    int currentRow() const override { return g_ ? g_->Row() : -1; }
    void setCurrentRow(int row) override
    {
        if (g_) g_->setRow(row);
    }
    void setRowCount(int rows) override
    {
        if (g_) g_->setRowCount(rows);
    }
    // tienefoco and nfocus are members of the grid that are read and assigned directly, with no
    // call of the grid's in between.
    bool tienefoco() const override { return g_ && g_->tienefoco; }
    void settienefoco(bool on) override
    {
        if (g_) g_->tienefoco = on;
    }
    QString nfocus() const override { return g_ ? g_->nfocus : QString(); }
    void setnfocus(const QString& text) override
    {
        if (g_) g_->nfocus = text;
    }

    // The focus rules are WidgetFocus's static helpers, so a grid can take the focus on the same
    // terms as any widget: a focus policy, enabled, and visible.
    bool canFocus() const override { return WidgetFocus::canFocus(g_); }
    bool takeFocus() override { return WidgetFocus::takeFocus(g_); }
    bool focused() const override { return g_ && g_->hasFocus(); }

private:
    QPointer<TquorGrid> g_;
};
