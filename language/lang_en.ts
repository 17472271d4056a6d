<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BCP</name>
    <message>
        <location filename="../bcp/BCP.cpp" line="137"/>
        <source>From=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="138"/>
        <source>type=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="139"/>
        <source>id=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="140"/>
        <source>to=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="141"/>
        <source>Subject:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Main_Window</name>
    <message>
        <location filename="../shell/Main_Window.cpp" line="88"/>
        <source>Camera ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="89"/>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="90"/>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="91"/>
        <source>Log out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="93"/>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="136"/>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="143"/>
        <source>Signed in as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="156"/>
        <source>Can&apos;t connect to server: invalid name or server not reachable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="159"/>
        <source>Invalid username or password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="162"/>
        <source>Internal error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="179"/>
        <location filename="../shell/Main_Window.cpp" line="191"/>
        <source>Camera %1 is online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="182"/>
        <source>Camera %1 is offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="192"/>
        <source>Model: %1  Firmware: %2</source>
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
