#pragma once

class CameraState;
class QXmppClient;
class QXmppMessage;

// The device dialect of the account tool's library: a chat message with a
// <content> child naming "files", "settings" or "streaming" and the request
// document as the plain text of <body>; answered the same way. Only the
// file list and the device information carry data; every other action is
// answered "OK".
namespace LibDialect {

// Answers message when it is in this dialect and returns true; false leaves
// it to the viewer's dialect. The sender has been checked by the caller.
bool answer(QXmppClient *client, const CameraState &state, const QXmppMessage &message);

}
