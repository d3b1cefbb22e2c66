/*
 * Guards a FIFO of command words with one mutex: post appends, and take and takeAll remove from
 * the front, so each word leaves once, in posting order.
 */
#include "base/hintmailbox.h"

void HintMailbox::post(const QString& word)
{
    std::lock_guard<std::mutex> l(m_);
    words_.push_back(word);
}

std::optional<QString> HintMailbox::take()
{
    std::lock_guard<std::mutex> l(m_);
    if (words_.empty()) return std::nullopt;
    QString w = std::move(words_.front());
    words_.pop_front();
    return w;
}

QStringList HintMailbox::takeAll()
{
    std::lock_guard<std::mutex> l(m_);
    QStringList out;
    // Words are moved out and the deque is cleared under the same lock, so no post can land
    // between the copy and the clear.
    for (auto& w : words_) out << std::move(w);
    words_.clear();
    return out;
}

bool HintMailbox::empty() const
{
    std::lock_guard<std::mutex> l(m_);
    return words_.empty();
}
