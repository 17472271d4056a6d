<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BCP</name>
    <message>
        <location filename="../bcp/BCP.cpp" line="146"/>
        <source>From=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="147"/>
        <source>type=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="148"/>
        <source>id=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="149"/>
        <source>to=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="150"/>
        <source>Subject:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <location filename="../account/LoginDialog.cpp" line="229"/>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="230"/>
        <source>Login With Camera ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="231"/>
        <source>Camera ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="232"/>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="233"/>
        <source>Save Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="234"/>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="235"/>
        <source>Forget password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="236"/>
        <source>Login with microblog account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="237"/>
        <location filename="../account/LoginDialog.cpp" line="238"/>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="239"/>
        <source>new account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="240"/>
        <source>Registering....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="241"/>
        <source>Signing in with a microblog account is not available yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="242"/>
        <source>Remove ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="244"/>
        <source>Passwords cannot be remembered: this desktop offers no secret store.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="270"/>
        <source>Account Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="271"/>
        <source>The remembered accounts could not be read. The file was kept as:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="422"/>
        <location filename="../account/LoginDialog.cpp" line="429"/>
        <location filename="../account/LoginDialog.cpp" line="432"/>
        <source>Login Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="422"/>
        <source>Can&apos;t connect to server: invalid name or server not reachable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="429"/>
        <source>Invalid username or password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="432"/>
        <source>Internal error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="541"/>
        <source>Reset Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="541"/>
        <source>Cannot found this camera in local network area.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Main_Window</name>
    <message>
        <location filename="../shell/Main_Window.cpp" line="63"/>
        <source>Log out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="66"/>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="128"/>
        <source>Signed in as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="146"/>
        <location filename="../shell/Main_Window.cpp" line="158"/>
        <source>Camera %1 is online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="149"/>
        <source>Camera %1 is offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="159"/>
        <source>Model: %1  Firmware: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <location filename="../ui/MessageDialog.cpp" line="73"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ui/MessageDialog.cpp" line="74"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../shell/main.cpp" line="18"/>
        <source>Qelto Viewer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
