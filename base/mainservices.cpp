/*
 * Forwards a posted word to the mailbox that hint() returns.
 */
#include "base/mainservices.h"

#include "base/hintmailbox.h"

void MainServices::postHint(const QString& word) { hint().post(word); }
