<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BCP</name>
    <message>
        <location filename="../bcp/BCP.cpp" line="146"/>
        <source>From=&quot;</source>
        <translation>From=&quot;</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="147"/>
        <source>type=%1</source>
        <translation>type=%1</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="148"/>
        <source>id=&quot;</source>
        <translation>id=&quot;</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="149"/>
        <source>to=&quot;</source>
        <translation>to=&quot;</translation>
    </message>
    <message>
        <location filename="../bcp/BCP.cpp" line="150"/>
        <source>Subject:</source>
        <translation>Subject:</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <location filename="../account/LoginDialog.cpp" line="233"/>
        <source>Welcome</source>
        <translation>欢迎</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="234"/>
        <source>Login With Camera ID</source>
        <translation>使用摄像头 ID 登录</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="235"/>
        <source>Camera ID:</source>
        <translation>摄像头 ID：</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="236"/>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="237"/>
        <source>Save Account</source>
        <translation>保存账号</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="238"/>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="239"/>
        <source>Forget password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="240"/>
        <source>Login with microblog account</source>
        <translation>使用微博账号登录</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="241"/>
        <location filename="../account/LoginDialog.cpp" line="242"/>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="243"/>
        <source>new account</source>
        <translation>新账号</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="244"/>
        <source>Registering....</source>
        <translation>正在注册....</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="245"/>
        <source>Signing in with a microblog account is not available yet.</source>
        <translation>暂不支持使用微博账号登录。</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="246"/>
        <source>Remove ID</source>
        <translation>删除 ID</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="248"/>
        <source>Passwords cannot be remembered: this desktop offers no secret store.</source>
        <translation>无法记住密码：此桌面没有可用的密钥存储。</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="274"/>
        <source>Account Store</source>
        <translation>账号记录</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="275"/>
        <source>The remembered accounts could not be read. The file was kept as:
%1</source>
        <translation>无法读取已保存的账号。原文件已另存为：
%1</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="428"/>
        <location filename="../account/LoginDialog.cpp" line="435"/>
        <location filename="../account/LoginDialog.cpp" line="438"/>
        <source>Login Error</source>
        <translation>登录错误</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="428"/>
        <source>Can&apos;t connect to server: invalid name or server not reachable.</source>
        <translation>无法连接服务器：名称无效或服务器不可达。</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="435"/>
        <source>Invalid username or password.</source>
        <translation>用户名或密码错误。</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="438"/>
        <source>Internal error.</source>
        <translation>内部错误。</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="554"/>
        <source>Reset Password</source>
        <translation>重置密码</translation>
    </message>
    <message>
        <location filename="../account/LoginDialog.cpp" line="554"/>
        <source>Cannot found this camera in local network area.</source>
        <translation>在局域网中找不到该摄像头。</translation>
    </message>
</context>
<context>
    <name>Main_Window</name>
    <message>
        <location filename="../shell/Main_Window.cpp" line="64"/>
        <source>Log out</source>
        <translation>注销</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="67"/>
        <source>Welcome</source>
        <translation>欢迎</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="129"/>
        <location filename="../shell/Main_Window.cpp" line="144"/>
        <source>Signed in as %1</source>
        <translation>已登录：%1</translation>
    </message>
    <message numerus="yes">
        <location filename="../shell/Main_Window.cpp" line="140"/>
        <source>Connection lost; reconnecting in %n s</source>
        <translation>
            <numerusform>连接已断开，%n 秒后重新连接</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="142"/>
        <source>Reconnecting...</source>
        <translation>正在重新连接...</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="160"/>
        <location filename="../shell/Main_Window.cpp" line="172"/>
        <source>Camera %1 is online</source>
        <translation>摄像头 %1 在线</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="163"/>
        <source>Camera %1 is offline</source>
        <translation>摄像头 %1 离线</translation>
    </message>
    <message>
        <location filename="../shell/Main_Window.cpp" line="173"/>
        <source>Model: %1  Firmware: %2</source>
        <translation>型号：%1  固件：%2</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <location filename="../ui/MessageDialog.cpp" line="73"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../ui/MessageDialog.cpp" line="74"/>
        <source>Cancel</source>
        <translation>取消</translation>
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
