#pragma once

#include <QMetaType>
#include <QString>

// What the service's query endpoint says about an account: its XMPP server,
// domain and the update flag. The reply is a bare sequence of elements such
// as <server>host</server><domain>d</domain><update>0</update>, in any order.
struct QueryReply
{
    QString server;
    QString domain;
    QString update;
    bool valid = false;   // at least one <domain> was read

    static QueryReply parse(const QString &text);
};
Q_DECLARE_METATYPE(QueryReply)
