/*
 * Forwards deck saves to the window's database; the unique_ptr held by reference sees it once it
 * is opened.
 */
#include "mainwindow/logic/tmsqldecklibrary.h"

#include <stdexcept>

#include "library/tmsql.h"

void TmsqlDeckLibrary::salvatag(const PRecord& record, const QString& filename)
{
    if (!sql_) throw std::logic_error("TmsqlDeckLibrary: a deck saves before the library database is open");
    sql_->salvatag(record, filename);
}
