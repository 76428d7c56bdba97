#pragma once
// Components the main window sets up but never switches on: the HTTP server and the
// POP3 client keep the settings they are given and nothing more.
#include <QString>
#include <QStringList>

struct HttpServerBinding {
    QString address; // empty: the default address
    int port = 0;
};

struct HttpServerComponent {
    QList<HttpServerBinding> bindings;
    bool active = false;
};

struct Pop3Component {
    QString ioHandler = QStringLiteral("IdSSLIOHandlerSocketOpenSSL2");
    int port = 110;
    bool implicitTls = false;
    int readTimeout = 0;
    int connectTimeout = 0;

    // Implicit TLS on the regular port moves the client to the implicit-TLS port.
    void useImplicitTls() {
        implicitTls = true;
        if (port == 110)
            port = 995;
    }
};
