#pragma once

#include <QString>

// The service constants, each with its compiled-in default and an
// environment override, read in this one place.
//
//   ORVANE_QUERY_URL        query endpoint, an HTTPS address ending in "/query"
//                           (plain HTTP only to a loopback address literal)
//   ORVANE_SERVICE_DOMAIN   XMPP domain of accounts and cameras
//   ORVANE_DEFAULT_SERVER   XMPP host used when the query gives none
//   ORVANE_PICTURE_HOST     host[:port] of the camera picture server
//   ORVANE_DOWNLOAD_BASE    base address of upgrade downloads, an HTTPS
//                           address ending in "/" (plain HTTP is refused)
//   ORVANE_UPGRADE_KEY      base64 of the raw 32-byte Ed25519 public key that
//                           signs installers (replaces the built-in key)
//   ORVANE_UPGRADE_MAX_BYTES  largest installer accepted, in bytes (1 GiB)
//   ORVANE_PORTAL_HOST      the service portal, the Weibo sign-in redirect target
//   ORVANE_WEIBO_API_HOST   Weibo's API host[:port], reached over HTTPS
//   ORVANE_WEIBO_CLIENT_ID  the viewer's application key at Weibo (client_id
//                           of the sign-in page), "4837261950"
//   ORVANE_XMPP_PORT        XMPP client port (5222)
//   ORVANE_CA_FILE          PEM file of CA certificates added to the system's
//                           (never replacing them) for the XMPP stream and the query
//   ORVANE_DEMO_ACCOUNT     with ORVANE_DEMO_PASSWORD: filled into the login
//                           dialog at start, which then signs in (demo)
//   ORVANE_LAN_ADDRESS      IPv4 address whose interface LAN discovery uses
//                           (default: every interface)
//   ORVANE_LAN_SEARCH_MS    how long after start the first answers to LAN
//                           discovery are awaited: a live view started in
//                           that time waits for them before taking the
//                           cloud's route (3500)
namespace ServiceConfig {

QString queryUrl();
QString serviceDomain();
QString defaultServer();
QString pictureHost();
QString downloadBase();
QByteArray upgradeKey();
qint64 upgradeMaxBytes();
QString portalHost();
QString weiboApiHost();
QString weiboClientId();
quint16 xmppPort();
QString caFile();
QString demoAccount();
QString demoPassword();
// "1": the viewer opens the wall of cameras once signed in (the demo).
bool demoWall();
QString lanAddress();
int lanSearchMs();

} // namespace ServiceConfig
