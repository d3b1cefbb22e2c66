// The update check's server, of the test's own on 127.0.0.1: every request gets one canned
// answer (200 and `body` unless the test sets another) or, silent, none; it counts them.
#pragma once

#include <QUrl>

#include "tests/support/testhttpserver.h"

class TinyHttp : public TestHttpServer {
public:
    TinyHttp()
    {
        status = "200 OK";
        body.clear();
    }
    QUrl url() const { return QUrl(TestHttpServer::url(QStringLiteral("/updates/verkorvanta.txt"))); }
};
