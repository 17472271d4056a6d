<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BCP</name>
    <message>
        <location filename="../bcp/BCP.cpp" line="137"/>
        <source>From=&quot;</source>
        <translation>From="</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="138"/>
        <source>type=%1</source>
        <translation>type=%1</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="139"/>
        <source>id=&quot;</source>
        <translation>id="</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="140"/>
        <source>to=&quot;</source>
        <translation>to="</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="141"/>
        <source>Subject:</source>
        <translation>Subject:</translation>
    </message>
</context>
<context>
    <name>Main_Window</name>
    <message>
        <location filename="../shell/Main_Window.cpp" line="88"/>
        <source>Camera ID:</source>
        <translation>摄像头 ID：</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="89"/>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="90"/>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="91"/>
        <source>Log out</source>
        <translation>注销</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="93"/>
        <source>Welcome</source>
        <translation>欢迎</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="136"/>
        <source>Connecting...</source>
        <translation>正在连接...</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="143"/>
        <source>Signed in as %1</source>
        <translation>已登录：%1</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="156"/>
        <source>Can&apos;t connect to server: invalid name or server not reachable.</source>
        <translation>无法连接服务器：用户名无效或服务器不可达。</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="159"/>
        <source>Invalid username or password.</source>
        <translation>用户名或密码错误。</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="162"/>
        <source>Internal error.</source>
        <translation>内部错误。</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="179"/>
        <location filename="../shell/Main_Window.cpp" line="191"/>
        <source>Camera %1 is online</source>
        <translation>摄像头 %1 在线</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="182"/>
        <source>Camera %1 is offline</source>
        <translation>摄像头 %1 离线</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="192"/>
        <source>Model: %1  Firmware: %2</source>
        <translation>型号：%1  固件：%2</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../shell/main.cpp" line="18"/>
        <source>Qelto Viewer</source>
        <translation>Qelto 观看器</translation>
    </message>
</context>
</TS>
