<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>BCP</name>
        <message>
            <location filename="../bcp/BCP.cpp" line="146" />
            <source>From="</source>
            <translation>From="</translation>
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="147" />
            <source>type=%1</source>
            <translation>type=%1</translation>
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="148" />
            <source>id="</source>
            <translation>id="</translation>
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="149" />
            <source>to="</source>
            <translation>to="</translation>
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="150" />
            <source>Subject:</source>
            <translation>Subject:</translation>
        </message>
    </context>
    <context>
        <name>LoginDialog</name>
        <message>
            <location filename="../account/LoginDialog.cpp" line="233" />
            <source>Welcome</source>
            <translation>欢迎</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="234" />
            <source>Login With Camera ID</source>
            <translation>使用摄像头 ID 登录</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="235" />
            <source>Camera ID:</source>
            <translation>摄像头 ID：</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="236" />
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="237" />
            <source>Save Account</source>
            <translation>保存账号</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="238" />
            <source>Login</source>
            <translation>登录</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="239" />
            <source>Forget password</source>
            <translation>忘记密码</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="240" />
            <source>Login with microblog account</source>
            <translation>使用微博账号登录</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="241" />
            <location filename="../account/LoginDialog.cpp" line="242" />
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="243" />
            <source>new account</source>
            <translation>新账号</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="244" />
            <source>Registering....</source>
            <translation>正在注册....</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="246" />
            <source>Remove ID</source>
            <translation>删除 ID</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="248" />
            <source>Passwords cannot be remembered: this desktop offers no secret store.</source>
            <translation>无法记住密码：此桌面没有可用的密钥存储。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="274" />
            <source>Account Store</source>
            <translation>账号记录</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="275" />
            <source>The remembered accounts could not be read. The file was kept as:
%1</source>
            <translation>无法读取已保存的账号。原文件已另存为：
%1</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="428" />
            <location filename="../account/LoginDialog.cpp" line="435" />
            <location filename="../account/LoginDialog.cpp" line="438" />
            <source>Login Error</source>
            <translation>登录错误</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="428" />
            <source>Can't connect to server: invalid name or server not reachable.</source>
            <translation>无法连接服务器：名称无效或服务器不可达。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="435" />
            <source>Invalid username or password.</source>
            <translation>用户名或密码错误。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="438" />
            <source>Internal error.</source>
            <translation>内部错误。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="554" />
            <source>Reset Password</source>
            <translation>重置密码</translation>
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="554" />
            <source>Cannot found this camera in local network area.</source>
            <translation>在局域网中找不到该摄像头。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>Double-click a remembered microblog account, or sign in with a new one.</source>
            <translation>双击已保存的微博账号，或使用新账号登录。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog sign-in page cannot be shown: %1</source>
            <translation>无法显示微博登录页面：%1</translation>
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog sign-in gave an account this viewer cannot use.</source>
            <translation>微博登录返回的账号无法在本客户端使用。</translation>
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The service refused the remembered password of the microblog account %1. Register the account again?</source>
            <translation>服务器拒绝了微博账号 %1 已保存的密码。是否重新注册该账号？</translation>
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog account could not be registered on the service.</source>
            <translation>无法在服务器上注册该微博账号。</translation>
        </message>
    </context>
    <context>
        <name>Main_Window</name>
        <message>
            <location filename="../shell/Main_Window.cpp" line="985" />
            <source>Cameras</source>
            <translation>摄像头</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="132" />
            <source>Welcome</source>
            <translation>欢迎</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="342" />
            <source>Signed in as %1</source>
            <translation>已登录：%1</translation>
        </message>
        <message numerus="yes">
            <location filename="../shell/Main_Window.cpp" line="385" />
            <source>Connection lost; reconnecting in %n s</source>
            <translation>
                <numerusform>连接已断开，%n 秒后重新连接</numerusform>
            </translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="387" />
            <source>Reconnecting...</source>
            <translation>正在重新连接...</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="410" />
            <source>Camera %1 is online</source>
            <translation>摄像头 %1 在线</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="422" />
            <source>Camera %1 is offline</source>
            <translation>摄像头 %1 离线</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="444" />
            <source>Model: %1  Firmware: %2</source>
            <translation>型号：%1  固件：%2</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="484" />
            <source>Recording Storage Error</source>
            <translation>录像存储错误</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="483" />
            <source>Do you want to format storage device?
It will clean stored recording media and then reboot camera!</source>
            <translation>要格式化存储设备吗？
这将清除已存储的录像，然后重启摄像头！</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="505" />
            <source>Rebooting</source>
            <translation>正在重启</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="505" />
            <source>The camera is restarting. The view comes back when it is online again.</source>
            <translation>摄像头正在重启，重新上线后画面会恢复。</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="473" />
            <source>Setting</source>
            <translation>设置</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="474" />
            <source>The camera did not come online.</source>
            <translation>摄像头没有上线。</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="681" />
            <source>Microblog Share Setting</source>
            <translation>微博分享设置</translation>
        </message>
        <message>
            <source>Remote Playback</source>
            <translation>远程回放</translation>
        </message>
        <message>
            <source>Live View</source>
            <translation>实时视频</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="647" />
            <source>Camera is not ready for setting.</source>
            <translation>摄像机尚未就绪，无法设置。</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="881" />
            <source>Bind Camera</source>
            <translation>绑定摄像机</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="949" />
            <source>Bound Error</source>
            <translation>绑定错误</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="949" />
            <source>Your sina account has already bound to a camera,so turn to the original one.</source>
            <translation>您的新浪账号已绑定摄像机，将转到原摄像机。</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="957" />
            <source>Microblog account: %1</source>
            <translation>微博账号：%1</translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="867" />
            <source>The Camera you want to bind has been bound to this account or make sure the informatin you input is correct!</source>
            <translation>您要绑定的摄像机已绑定到此账号，或请确认您输入的信息是否正确！</translation>
        </message>
    </context>
    <context>
        <name>CameraView</name>
        <message>
            <location filename="../shell/CameraView.cpp" line="179" />
            <source>The camera is offline. Waiting for it...</source>
            <translation>摄像头已离线，正在等待……</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="46" />
            <source>Remote Playback</source>
            <translation>远程回放</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="45" />
            <source>Live View</source>
            <translation>实时视频</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="363" />
            <source>Connecting...</source>
            <translation>正在连接……</translation>
        </message>
        <message numerus="yes">
            <location filename="../shell/CameraView.cpp" line="780" />
            <source>Reconnecting in %n s...</source>
            <translation>
                <numerusform>%n 秒后重新连接……</numerusform>
            </translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="812" />
            <source>Snap Shot</source>
            <translation>抓拍</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="812" />
            <source>Camera is not ready for snapshot</source>
            <translation>摄像头尚未准备好抓拍</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="819" />
            <source>Snapshot Error</source>
            <translation>抓拍错误</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="819" />
            <source>Can not snapshot. Please check if the snapshot path is available.</source>
            <translation>无法抓拍，请检查抓拍路径是否可用。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="823" />
            <source>Image is saved at:
  %1 </source>
            <translation>图片已保存到：
  %1 </translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="829" />
            <source>Record Error</source>
            <translation>录像错误</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="829" />
            <source>P2P channel is not ready for recording.</source>
            <translation>P2P 通道尚未准备好录像。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="842" />
            <source>Save Media Error</source>
            <translation>保存录像错误</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="842" />
            <source>Can not save media. Please check if the save path is available.</source>
            <translation>无法保存录像，请检查保存路径是否可用。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="356" />
            <source>Camera is being used by other users, you can only view pictures which are one frame per second.</source>
            <translation>摄像头正被其他用户使用，您只能查看每秒一帧的画面。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="531" />
            <source>The camera refused to send its stream.</source>
            <translation>摄像头拒绝发送视频流。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="548" />
            <source>End of the recording</source>
            <translation>录像已结束</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="599" />
            <source>Can&apos;t get the configuration information from this camera!</source>
            <translation>无法获取此摄像头的配置信息！</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="603" />
            <source>This camera don&apos;t have a storage device attached!</source>
            <translation>此摄像头未连接存储设备！</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="608" />
            <source>Remote Playback is being used by other users, please try again later.</source>
            <translation>远程回放正被其他用户使用，请稍后再试。</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="622" />
            <source>Fetching recording timestamp ...</source>
            <translation>正在获取录像时间戳……</translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="644" />
            <source>There is no recording on the camera&apos;s storage device.</source>
            <translation>摄像头的存储设备上没有录像。</translation>
        </message>
    </context>
    <context>
        <name>MessageDialog</name>
        <message>
            <location filename="../ui/MessageDialog.cpp" line="73" />
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <location filename="../ui/MessageDialog.cpp" line="74" />
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Yes</source>
            <translation>是</translation>
        </message>
        <message>
            <source>No</source>
            <translation>否</translation>
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <location filename="../shell/main.cpp" line="21" />
            <source>Qelto Viewer</source>
            <translation>Qelto 观看器</translation>
        </message>
    </context>
    <context>
        <name>NaviBar</name>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="27" />
            <location filename="../shell/widgets/NaviBar.cpp" line="27" />
            <source>HD</source>
            <translation>高清</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="28" />
            <source>SD</source>
            <translation>标清</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="29" />
            <source>Smooth</source>
            <translation>流畅</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="45" />
            <source>Liveplay</source>
            <translation>实时视频</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="46" />
            <source>Playback</source>
            <translation>回放</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="47" />
            <source>Snapshot</source>
            <translation>抓拍</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="48" />
            <source>Save</source>
            <translation>录像</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="49" />
            <source>cHome</source>
            <translation>智能家居</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="50" />
            <source>Light</source>
            <translation>灯光</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="51" />
            <source>Setting</source>
            <translation>设置</translation>
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="52" />
            <source>Share</source>
            <translation>分享</translation>
        </message>
    </context>
    <context>
        <name>LanguageSettingDialog</name>
        <message>
            <source>Language:</source>
            <translation>语言：</translation>
        </message>
    </context>
    <context>
        <name>RecordSettingDialog</name>
        <message>
            <source>Start SD Card Recording</source>
            <translation>开始SD卡录像</translation>
        </message>
        <message>
            <source>Stop SD Card Recording</source>
            <translation>停止SD卡录像</translation>
        </message>
        <message>
            <source>Enable Recording Audio</source>
            <translation>录像时录音</translation>
        </message>
        <message>
            <source>disable Recording Audio</source>
            <translation>录像时不录音</translation>
        </message>
        <message>
            <source>FTP Recording Setting</source>
            <translation>FTP录像设置</translation>
        </message>
        <message>
            <source>Enable Ftp Record</source>
            <translation>启用FTP录像</translation>
        </message>
        <message>
            <source>IP Address:</source>
            <translation>IP地址：</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>帐号：</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>Save Path:</source>
            <translation>保存路径：</translation>
        </message>
        <message>
            <source>To Set FTP Profile Correctly,Please Stop SD Card Record First!</source>
            <translation>为正确设置FTP，请先停止SD卡录像！</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Recording Storage Error</source>
            <translation>录像存储错误</translation>
        </message>
        <message>
            <source>Do you want to format storage device?
It will clean stored recording media and then reboot camera!</source>
            <translation>要格式化存储设备吗？
这将清除已存储的录像并重启摄像机！</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Please stop SD Card recording first! </source>
            <translation>请先停止SD卡录像！</translation>
        </message>
        <message>
            <source>Your ftp is success!</source>
            <translation>FTP设置成功！</translation>
        </message>
        <message>
            <source>Your ftp is failed!</source>
            <translation>FTP设置失败！</translation>
        </message>
    </context>
    <context>
        <name>SettingDialog</name>
        <message>
            <source>Account Setting              ＞</source>
            <translation>帐号设置                     ＞</translation>
        </message>
        <message>
            <source>Recording Setting            &gt;</source>
            <translation>录像设置                     &gt;</translation>
        </message>
        <message>
            <source>Update Setting                &gt;</source>
            <translation>升级设置                     &gt;</translation>
        </message>
        <message>
            <source>Wireless Setting               &gt;</source>
            <translation>无线设置                     &gt;</translation>
        </message>
        <message>
            <source>Capture Setting               &gt;</source>
            <translation>抓拍设置                     &gt;</translation>
        </message>
        <message>
            <source>Language Setting            &gt;</source>
            <translation>语言设置                     &gt;</translation>
        </message>
        <message>
            <source>System Tools                    &gt;</source>
            <translation>系统工具                     &gt;</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <source>Setting</source>
            <translation>设置</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Your device doesn't have storage</source>
            <translation>您的设备没有存储卡</translation>
        </message>
        <message>
            <source>Update Setting</source>
            <translation>升级设置</translation>
        </message>
        <message>
            <source>Camera is not ready for update setting.</source>
            <translation>摄像机尚未就绪，无法进行升级设置。</translation>
        </message>
    </context>
    <context>
        <name>SettingPage</name>
        <message>
            <source>Account Setting</source>
            <translation>帐号设置</translation>
        </message>
        <message>
            <source>Capture Setting</source>
            <translation>抓拍设置</translation>
        </message>
        <message>
            <source>Language Setting</source>
            <translation>语言设置</translation>
        </message>
        <message>
            <source>Recording Setting</source>
            <translation>录像设置</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <source>System Tools</source>
            <translation>系统工具</translation>
        </message>
        <message>
            <source>Update Setting</source>
            <translation>升级设置</translation>
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation>无线设置</translation>
        </message>
    </context>
    <context>
        <name>SysToolsDialog</name>
        <message>
            <source>Reboot Camera</source>
            <translation>重启摄像机</translation>
        </message>
        <message>
            <source>Video Standard</source>
            <translation>视频制式</translation>
        </message>
        <message>
            <source>50 Hz</source>
            <translation>50 赫兹</translation>
        </message>
        <message>
            <source>60 Hz</source>
            <translation>60 赫兹</translation>
        </message>
        <message>
            <source>Flip/Mirror Control</source>
            <translation>翻转/镜像控制</translation>
        </message>
        <message>
            <source>Flip Video</source>
            <translation>上下翻转</translation>
        </message>
        <message>
            <source>Mirror Video</source>
            <translation>左右镜像</translation>
        </message>
        <message>
            <source>OSD (Water Print)</source>
            <translation>OSD（水印）</translation>
        </message>
        <message>
            <source>Private Mode</source>
            <translation>隐私模式</translation>
        </message>
        <message>
            <source>On</source>
            <translation>开</translation>
        </message>
        <message>
            <source>Off</source>
            <translation>关</translation>
        </message>
        <message>
            <source>Set Camera Time</source>
            <translation>设置摄像机时间</translation>
        </message>
        <message>
            <source>Do you really want to reboot the remote camera?</source>
            <translation>确定要重启远程摄像机吗？</translation>
        </message>
    </context>
    <context>
        <name>WirelessSettingDialog</name>
        <message>
            <source>Wireless AP:</source>
            <translation>无线接入点：</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>Show Password</source>
            <translation>显示密码</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Status: Getting AP list from camera ...</source>
            <translation>状态：正在从摄像机获取接入点列表……</translation>
        </message>
        <message>
            <source>Status: Got AP list from camera.</source>
            <translation>状态：已获取摄像机的接入点列表。</translation>
        </message>
        <message>
            <source>connected</source>
            <translation>已连接</translation>
        </message>
        <message>
            <source>Status: Connecting to </source>
            <translation>状态：正在连接 </translation>
        </message>
        <message>
            <source>Status:  Connecting to </source>
            <translation>状态：正在连接 </translation>
        </message>
        <message>
            <source>Status:  Requesting </source>
            <translation>状态：正在向 </translation>
        </message>
        <message>
            <source> for IP address ......</source>
            <translation> 申请IP地址……</translation>
        </message>
        <message>
            <source>Status:  Recovery </source>
            <translation>状态：已恢复 </translation>
        </message>
        <message>
            <source> successfully!</source>
            <translation> ，成功！</translation>
        </message>
        <message>
            <source>Status:  Set </source>
            <translation>状态：已设置 </translation>
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation>无线设置</translation>
        </message>
        <message>
            <source>Success!
 Recovery succeed!</source>
            <translation>成功！
 已恢复原网络！</translation>
        </message>
        <message>
            <source>Success!
 Your current set is OK!</source>
            <translation>成功！
 当前设置已生效！</translation>
        </message>
        <message>
            <source>Status:  The camera did not say which network it joined.</source>
            <translation>状态：摄像机未告知其加入的网络。</translation>
        </message>
        <message>
            <source>The camera did not report a wireless network. Please check its network.</source>
            <translation>摄像机未报告无线网络，请检查其网络。</translation>
        </message>
    </context>
    <context>
        <name>accountSettingDialog</name>
        <message>
            <source>In order to prevent unauthorized use of your product, please replace the original password and take good care of your new password.</source>
            <translation>为防止他人未经授权使用您的产品，请更换初始密码并妥善保管新密码。</translation>
        </message>
        <message>
            <source>Old Password:</source>
            <translation>旧密码：</translation>
        </message>
        <message>
            <source>New Password:</source>
            <translation>新密码：</translation>
        </message>
        <message>
            <source>Confirm Password:</source>
            <translation>确认密码：</translation>
        </message>
        <message>
            <source>Bind Camera:</source>
            <translation>绑定摄像机：</translation>
        </message>
        <message>
            <source>Unbind Camera</source>
            <translation>解除绑定</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Setup password</source>
            <translation>设置密码</translation>
        </message>
        <message>
            <source>Sorry, Please input the old password to identify.</source>
            <translation>抱歉，请输入旧密码以验证身份。</translation>
        </message>
        <message>
            <source>Sorry, the password do not match.Please confirm the new password!</source>
            <translation>抱歉，两次输入的密码不一致，请确认新密码！</translation>
        </message>
        <message>
            <source>Your password is changed.
 Please Exit and Login agian with your new password!</source>
            <translation>密码已修改。
 请退出并用新密码重新登录！</translation>
        </message>
        <message>
            <source>Sorry, the new password must have at least %1 letters or digits.</source>
            <translation>抱歉，新密码至少需要 %1 个字母或数字。</translation>
        </message>
        <message>
            <source>Sorry, the camera did not change its password. Check the old password and try again.</source>
            <translation>抱歉，摄像机没有修改密码。请检查旧密码后重试。</translation>
        </message>
        <message>
            <source>Do you really want to delete the remote camera?</source>
            <translation>确定要删除远程摄像机吗？</translation>
        </message>
    </context>
    <context>
        <name>capturesettingDlg</name>
        <message>
            <source>Streaming Download Setting</source>
            <translation>录像保存设置</translation>
        </message>
        <message>
            <source>SnapShot Setting</source>
            <translation>抓拍保存设置</translation>
        </message>
        <message>
            <source>Save Path:</source>
            <translation>保存路径：</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>打开目录</translation>
        </message>
    </context>
    <context>
        <name>updateSettingDialog</name>
        <message>
            <source>Camera</source>
            <translation>摄像机</translation>
        </message>
        <message>
            <source>New version %1 is available, click here to upgrade.</source>
            <translation>有新版本 %1，点击此处升级。</translation>
        </message>
        <message>
            <source>Camera is up to date.</source>
            <translation>摄像机已是最新版本。</translation>
        </message>
        <message>
            <source>Camera Updating</source>
            <translation>摄像机升级</translation>
        </message>
        <message>
            <source>Do you want to update the camera's program?</source>
            <translation>要升级摄像机的程序吗？</translation>
        </message>
        <message>
            <source>Current Version</source>
            <translation>当前版本</translation>
        </message>
        <message>
            <source>Available Version</source>
            <translation>可用版本</translation>
        </message>
        <message>
            <source>Orvane %1</source>
            <translation>Orvane %1</translation>
        </message>
        <message>
            <source>Orvane is up to date.</source>
            <translation>Orvane 已是最新版本。</translation>
        </message>
    </context>
    <context>
        <name>AlarmNotifier</name>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="152" />
            <source>Alarm Record</source>
            <translation>报警记录</translation>
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="110" />
            <source>Alarm from camera %1</source>
            <translation>摄像机 %1 报警</translation>
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="119" />
            <source>Camera %1 is online again</source>
            <translation>摄像头 %1 已重新在线</translation>
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="119" />
            <source>Camera %1 is offline</source>
            <translation>摄像头 %1 离线</translation>
        </message>
    </context>
    <context>
        <name>AlterDialog</name>
        <message>
            <location filename="../home/AlterDialog.cpp" line="48" />
            <source>The picture cannot be encoded.</source>
            <translation>无法编码图片。</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="103" />
            <source>Dialog</source>
            <translation>对话框</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="107" />
            <source>Alarm Record</source>
            <translation>报警记录</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="114" />
            <location filename="../home/AlterDialog.cpp" line="169" />
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="156" />
            <source>Download</source>
            <translation>下载</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="332" />
            <source>Save Image</source>
            <translation>保存图片</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="334" />
            <source>Please choose a picture to save first.</source>
            <translation>请先选择要保存的图片。</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="341" />
            <source>The folder cannot be made.</source>
            <translation>无法创建文件夹。</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="346" />
            <source>Can not save the image at:
  %1
%2</source>
            <translation>无法保存图片到：
  %1
%2</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="351" />
            <source>Image is saved at:
  %1 </source>
            <translation>图片已保存到：
  %1 </translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="237" />
            <source>Camera came online</source>
            <translation>摄像头上线</translation>
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="237" />
            <source>Camera went offline</source>
            <translation>摄像头离线</translation>
        </message>
    </context>
    <context>
        <name>HomeDevices</name>
        <message>
            <location filename="../home/HomeDevices.cpp" line="20" />
            <source>Door1</source>
            <translation>门磁1</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="21" />
            <source>Door2</source>
            <translation>门磁2</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="22" />
            <source>Door3</source>
            <translation>门磁3</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="23" />
            <source>PIR1</source>
            <translation>红外1</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="24" />
            <source>PIR2</source>
            <translation>红外2</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="26" />
            <source>Temperature：</source>
            <translation>温度：</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="27" />
            <source>Humidity：</source>
            <translation>湿度：</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="28" />
            <source>Power：</source>
            <translation>功率：</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="29" />
            <source>Light1</source>
            <translation>灯1</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="30" />
            <source>Light2</source>
            <translation>灯2</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="31" />
            <source>Light3</source>
            <translation>灯3</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="32" />
            <source>Light4</source>
            <translation>灯4</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="33" />
            <source>Light5</source>
            <translation>灯5</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="34" />
            <source>Light6</source>
            <translation>灯6</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="35" />
            <source>Curtain1</source>
            <translation>窗帘1</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="36" />
            <source>Curtain2</source>
            <translation>窗帘2</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="37" />
            <source>Gas Valve</source>
            <translation>燃气阀</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="41" />
            <source>Go Out</source>
            <translation>外出</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="41" />
            <source>At Home</source>
            <translation>在家</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="42" />
            <source>Sleep</source>
            <translation>睡眠</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="42" />
            <source>Custom</source>
            <translation>自定义</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="43" />
            <source>Default</source>
            <translation>默认</translation>
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="43" />
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>SceneDialog</name>
        <message>
            <location filename="../home/SceneDialog.cpp" line="21" />
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="21" />
            <source>Custom</source>
            <translation>自定义</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="22" />
            <source>Sleep</source>
            <translation>睡眠</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="22" />
            <source>At Home</source>
            <translation>在家</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="23" />
            <source>Go Out</source>
            <translation>外出</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="24" />
            <source>Sunday</source>
            <translation>星期日</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="24" />
            <source>Monday</source>
            <translation>星期一</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="25" />
            <source>Tuesday</source>
            <translation>星期二</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="25" />
            <source>Wednesday</source>
            <translation>星期三</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="26" />
            <source>Thursday</source>
            <translation>星期四</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="26" />
            <source>Friday</source>
            <translation>星期五</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="27" />
            <source>Saturday</source>
            <translation>星期六</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="78" />
            <location filename="../home/SceneDialog.cpp" line="110" />
            <source>Apply</source>
            <translation>应用</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="84" />
            <source>Scene</source>
            <translation>情景</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="113" />
            <source>Defense Time</source>
            <translation>布防时间</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="115" />
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="221" />
            <location filename="../home/SceneDialog.cpp" line="226" />
            <source>Set Defense Time</source>
            <translation>设置布防时间</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="222" />
            <source>Failed to set defense time, 
Start time must be less than the end time.</source>
            <translation>设置布防时间失败，
开始时间必须早于结束时间。</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="226" />
            <source>Failed to set defense time, 
please check if time collide?</source>
            <translation>设置布防时间失败，
请检查时间是否冲突？</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="247" />
            <source>Select Days</source>
            <translation>选择日期</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="250" />
            <source>Select Weekends</source>
            <translation>选择周末</translation>
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="250" />
            <source>Select Weekdays</source>
            <translation>选择工作日</translation>
        </message>
    </context>
    <context>
        <name>SensorAdd</name>
        <message>
            <location filename="../home/SensorAdd.cpp" line="22" />
            <source>Device</source>
            <translation>设备</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="22" />
            <source>Status</source>
            <translation>状态</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="35" />
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="47" />
            <source>not added</source>
            <translation>未添加</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="48" />
            <source>Delete</source>
            <translation>删除</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="48" />
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="56" />
            <source>Add Sensor</source>
            <translation>添加传感器</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="57" />
            <source>Please press "add/delete button" of the sensor you want to add three times.</source>
            <translation>请按要添加的传感器的“添加/删除”按钮三次。</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="59" />
            <source>Delete Sensor</source>
            <translation>删除传感器</translation>
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="60" />
            <source>Please press "add/delete button" of the sensor you want to delete three times.</source>
            <translation>请按要删除的传感器的“添加/删除”按钮三次。</translation>
        </message>
    </context>
    <context>
        <name>SensorDialog</name>
        <message>
            <location filename="../home/SensorDialog.cpp" line="66" />
            <source>Alarm Record</source>
            <translation>报警记录</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="108" />
            <source>Add/Delete</source>
            <translation>添加/删除</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="110" />
            <source>Scene Setting</source>
            <translation>情景设置</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="112" />
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="211" />
            <source>%1 Sensor</source>
            <translation>%1 传感器</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="213" />
            <source>%1 sensor device in process.</source>
            <translation>%1 传感器设备处理中。</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="215" />
            <source>%1 sensor device succeeded.</source>
            <translation>%1 传感器设备成功。</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="224" />
            <source>%1 sensor device failed.</source>
            <translation>%1 传感器设备失败。</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="226" />
            <source>Sensor device is already added.</source>
            <translation>传感器设备已添加。</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>name: %1    status: %2 </source>
            <translation>名称：%1    状态：%2 </translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>on</source>
            <translation>开</translation>
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>off</source>
            <translation>关</translation>
        </message>
    </context>
    <context>
        <name>SINADialog</name>
        <message>
            <source>Bind Camera</source>
            <translation>绑定摄像机</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>账号：</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Bind</source>
            <translation>绑定</translation>
        </message>
        <message>
            <source>Microblog Share Setting</source>
            <translation>微博分享设置</translation>
        </message>
        <message>
            <source>Current Microblog:</source>
            <translation>当前微博：</translation>
        </message>
        <message>
            <source>Change Account</source>
            <translation>更换账号</translation>
        </message>
        <message>
            <source>Start Share</source>
            <translation>开始分享</translation>
        </message>
        <message>
            <source>Stop Share</source>
            <translation>停止分享</translation>
        </message>
        <message>
            <source>Share Duration：</source>
            <translation>分享时长：</translation>
        </message>
        <message>
            <source>Hours</source>
            <translation>小时</translation>
        </message>
        <message>
            <source>Share Interval：</source>
            <translation>分享间隔：</translation>
        </message>
        <message>
            <source>Minutes</source>
            <translation>分钟</translation>
        </message>
        <message>
            <source>Share text: 
(Less than 200 bytes)</source>
            <translation>分享内容：
（少于200字节）</translation>
        </message>
        <message>
            <source>Please stop current share before change account.</source>
            <translation>更换账号前请先停止当前分享。</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <source>The microblog sign-in page cannot be shown: %1</source>
            <translation>无法显示微博登录页面：%1</translation>
        </message>
        <message>
            <source>Loading...</source>
            <translation>正在加载...</translation>
        </message>
        <message>
            <source>Reading the microblog account...</source>
            <translation>正在读取微博账号...</translation>
        </message>
        <message>
            <source>Attention: The usage of microblog have %1-hour expire, please re-authorization by then.</source>
            <translation>注意：微博授权将在%1小时后过期，请在此之前重新授权。</translation>
        </message>
        <message>
            <source>The Camera you want to bind has been bound to this account or make sure the informatin you input is correct!</source>
            <translation>您要绑定的摄像机已绑定到此账号，或请确认您输入的信息是否正确！</translation>
        </message>
    </context>
    <context>
        <name>WeiboWebPage</name>
        <message>
            <source>The certificate of %1 is not trusted; the page was not loaded.</source>
            <translation>%1 的证书不受信任，页面未加载。</translation>
        </message>
        <message>
            <source>The microblog page could not be loaded.</source>
            <translation>无法加载微博页面。</translation>
        </message>
        <message>
            <source>The web page component is not installed.</source>
            <translation>未安装网页组件。</translation>
        </message>
        <message>
            <source>The web page cannot run as the system administrator (root).</source>
            <translation>网页无法以系统管理员（root）身份运行。</translation>
        </message>
    </context>
    <context>
        <name>WeiboNameLookup</name>
        <message>
            <source>The microblog server&apos;s certificate is not trusted.</source>
            <translation>微博服务器的证书不受信任。</translation>
        </message>
        <message>
            <source>The microblog account could not be read (error %1).</source>
            <translation>无法读取微博账号（错误 %1）。</translation>
        </message>
    </context>
    <context>
        <name>ReSetPasswdDialog</name>
        <message>
            <source>Get Local Camera&apos;s Password</source>
            <translation>获取本地摄像头密码</translation>
        </message>
        <message>
            <source>Camera Name :</source>
            <translation>摄像头名称：</translation>
        </message>
        <message>
            <source>Password :</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>GetPassword</source>
            <translation>获取密码</translation>
        </message>
        <message>
            <source>New Password :</source>
            <translation>新密码：</translation>
        </message>
        <message>
            <source>A new password is set in Setting &gt; Account after signing in.</source>
            <translation>新密码请在登录后于“设置 &gt; 账号”中设置。</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>应用</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>The camera does not tell its password.</source>
            <translation>摄像头未提供其密码。</translation>
        </message>
        <message>
            <source>The camera did not answer.</source>
            <translation>摄像头没有应答。</translation>
        </message>
    </context>
    <context>
        <name>HelperProcess</name>
        <message>
            <source>the helper did not start within %1 ms</source>
            <translation>辅助程序未在 %1 毫秒内启动</translation>
        </message>
        <message>
            <source>the helper ended abnormally</source>
            <translation>辅助程序异常退出</translation>
        </message>
        <message>
            <source>the helper ended with exit code %1</source>
            <translation>辅助程序已退出，退出码为 %1</translation>
        </message>
        <message>
            <source>no local port for the stream: %1 is taken (%2), and no other is free (%3)</source>
            <translation>没有可用于视频流的本地端口：%1 已被占用（%2），也没有其他空闲端口（%3）</translation>
        </message>
    </context>
    <context>
        <name>PluginWebPage</name>
        <message>
            <source>The certificate of %1 is not trusted; the page was not loaded.</source>
            <translation>%1 的证书不受信任，页面未加载。</translation>
        </message>
        <message>
            <source>The microblog page could not be loaded.</source>
            <translation>无法加载微博页面。</translation>
        </message>
    </context>
    <context>
        <name>TolvexDownloadDialog</name>
        <message>
            <source>Dialog</source>
            <translation>对话框</translation>
        </message>
        <message>
            <source>Found the new version, do you want to upgrade?</source>
            <translation>发现新版本，是否升级？</translation>
        </message>
        <message>
            <source>New Version is:</source>
            <translation>新版本：</translation>
        </message>
        <message>
            <source>The upgrade is forced to upgrade!</source>
            <translation>此次升级为强制升级！</translation>
        </message>
        <message>
            <source>Yes</source>
            <translation>是</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>No</source>
            <translation>否</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Unable to check the version.txt ,please check the update server!</source>
            <translation>无法检查 version.txt，请检查升级服务器！</translation>
        </message>
        <message>
            <source>Downloading...</source>
            <translation>正在下载……</translation>
        </message>
        <message>
            <source>HTTP</source>
            <translation>HTTP</translation>
        </message>
        <message>
            <source>Unable to save the file %1: %2.</source>
            <translation>无法保存文件 %1：%2。</translation>
        </message>
        <message>
            <source>Upgrade Error</source>
            <translation>升级错误</translation>
        </message>
        <message>
            <source>The download is larger than %1 bytes; it was stopped.</source>
            <translation>下载内容超过 %1 字节，已停止下载。</translation>
        </message>
        <message>
            <source>The installer carries no signature.</source>
            <translation>安装程序没有签名。</translation>
        </message>
        <message>
            <source>The download arrived incomplete: the server closed the connection early.</source>
            <translation>下载不完整：服务器提前关闭了连接。</translation>
        </message>
        <message>
            <source>Remote upgrade host name was not found.</source>
            <translation>找不到远程升级服务器的主机名。</translation>
        </message>
        <message>
            <source>Network reply error occurred.</source>
            <translation>网络响应出错。</translation>
        </message>
        <message>
            <source>Tolvex Upgrade</source>
            <translation>Tolvex 升级</translation>
        </message>
        <message>
            <source>Download failed. You can login and try again.</source>
            <translation>下载失败，您可以登录后重试。</translation>
        </message>
        <message>
            <source>The installer arrived incomplete.</source>
            <translation>安装程序下载不完整。</translation>
        </message>
        <message>
            <source>The current Tolvex is to close for upgrading!</source>
            <translation>当前的 Tolvex 将关闭以进行升级！</translation>
        </message>
        <message>
            <source>The installer could not be started. The viewer stays open.</source>
            <translation>无法启动安装程序，观看器保持打开。</translation>
        </message>
    </context>
    <context>
        <name>Upgrade</name>
        <message>
            <source>The version file is missing.</source>
            <translation>缺少版本文件。</translation>
        </message>
        <message>
            <source>The version file cannot be read.</source>
            <translation>无法读取版本文件。</translation>
        </message>
        <message>
            <source>The version file has fewer than four lines.</source>
            <translation>版本文件不足四行。</translation>
        </message>
        <message>
            <source>The version file names no version.</source>
            <translation>版本文件中没有版本号。</translation>
        </message>
        <message>
            <source>The installer name "%1" is not a plain file name.</source>
            <translation>安装程序名称“%1”不是单纯的文件名。</translation>
        </message>
        <message>
            <source>The installer&apos;s checksum does not match the version file.</source>
            <translation>安装程序的校验和与版本文件不符。</translation>
        </message>
        <message>
            <source>The installer carries no signature.</source>
            <translation>安装程序没有签名。</translation>
        </message>
        <message>
            <source>The installer&apos;s signature is not valid.</source>
            <translation>安装程序的签名无效。</translation>
        </message>
        <message>
            <source>Refused to download from %1: upgrades come only over HTTPS.</source>
            <translation>已拒绝从 %1 下载：升级只能通过 HTTPS 进行。</translation>
        </message>
        <message>
            <source>The version file is larger than %1 bytes.</source>
            <translation>版本文件超过 %1 字节。</translation>
        </message>
        <message>
            <source>The version file cannot be saved: %1</source>
            <translation>无法保存版本文件：%1</translation>
        </message>
    </context>
    <context>
        <name>WizardDialog</name>
        <message>
            <source>Setup Wizard</source>
            <translation>设置向导</translation>
        </message>
        <message>
            <source>The camera you want to access is offline, you can recover it by configuring the camera wireless network or switching to another camera account.</source>
            <translation>您要访问的摄像机已离线，您可以通过配置摄像机的无线网络或切换到其他摄像机账号来恢复。</translation>
        </message>
        <message>
            <source>Setup Wireless</source>
            <translation>设置无线网络</translation>
        </message>
        <message>
            <source>Switch Account</source>
            <translation>切换账号</translation>
        </message>
        <message>
            <source>Clear WiFi</source>
            <translation>清除 WiFi</translation>
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation>无线设置</translation>
        </message>
        <message>
            <source>Wireless AP:</source>
            <translation>无线接入点：</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>Show Password</source>
            <translation>显示密码</translation>
        </message>
        <message>
            <source>1. Put your camera near computer&apos;s speaker and power on it.</source>
            <translation>1. 将摄像机放在电脑扬声器附近并接通电源。</translation>
        </message>
        <message>
            <source>2. Select or input wireless AP and password of your network.</source>
            <translation>2. 选择或输入您网络的无线接入点和密码。</translation>
        </message>
        <message>
            <source>3. Click OK button after you hear the camera&apos;s beep booting voice.</source>
            <translation>3. 听到摄像机的开机提示音后，点击“确定”按钮。</translation>
        </message>
        <message>
            <source>4. Wireless network is setting by sound .</source>
            <translation>4. 正在通过声波设置无线网络。</translation>
        </message>
        <message>
            <source>The network name and password are played aloud: anyone near the speaker can hear them.</source>
            <translation>网络名称和密码会通过扬声器播放出来：扬声器附近的任何人都能听到。</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Wireless network is setting. Please wait camera setting and rebooting...</source>
            <translation>正在设置无线网络，请等待摄像机完成设置并重启……</translation>
        </message>
        <message>
            <source>Setup Failed</source>
            <translation>设置失败</translation>
        </message>
        <message>
            <source>Fail to setup camera wireless network, please follow up below instructions to get help</source>
            <translation>摄像机无线网络设置失败，请按照以下说明获取帮助</translation>
        </message>
        <message>
            <source>1. Replug in the camera power cable and waiting for two minutes until you hear the beep booting voice.</source>
            <translation>1. 重新插上摄像机电源线，等待两分钟，直到听到开机提示音。</translation>
        </message>
        <message>
            <source>2. Moving the camera to computer&apos;s speaker less than 10cm.</source>
            <translation>2. 将摄像机移到距电脑扬声器 10 厘米以内的位置。</translation>
        </message>
        <message>
            <source>3. Click "Try Again" go to camera&apos;s wireless setup.</source>
            <translation>3. 点击“重试”进入摄像机的无线设置。</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>Try Again</source>
            <translation>重试</translation>
        </message>
        <message>
            <source>The camera is not on the local network.</source>
            <translation>摄像机不在本地网络中。</translation>
        </message>
        <message>
            <source>Clearing the camera&apos;s wireless settings...</source>
            <translation>正在清除摄像机的无线设置……</translation>
        </message>
        <message>
            <source>The camera forgot its wireless settings.</source>
            <translation>摄像机已清除其无线设置。</translation>
        </message>
        <message>
            <source>The camera could not clear its wireless settings: %1</source>
            <translation>摄像机无法清除其无线设置：%1</translation>
        </message>
        <message>
            <source>Can not get wireless AP automatically. Please input available wireless AP by yourself.</source>
            <translation>无法自动获取无线接入点，请手动输入可用的无线接入点。</translation>
        </message>
    </context>
    <context>
        <name>NetworkPicture</name>
        <message>
            <location filename="../ui/NetworkPicture.cpp" line="1" />
            <source>picture unavailable</source>
            <translation>图片不可用</translation>
        </message>
    </context>
    <context>
        <name>PictureFile</name>
        <message>
            <location filename="../ui/PictureFile.cpp" line="1" />
            <source>The picture cannot be encoded.</source>
            <translation>无法编码图片。</translation>
        </message>
    </context>
    <context>
        <name>StatusOverlay</name>
        <message>
            <source>Downloading...</source>
            <translation>正在下载...</translation>
        </message>
    </context>
    <context>
        <name>CameraWall</name>
        <message>
            <location filename="../shell/CameraWall.cpp" line="264" />
            <source>No password is saved for this camera.</source>
            <translation>此摄像头没有保存密码。</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="256" />
            <source>The camera&apos;s server could not be reached.</source>
            <translation>无法连接摄像头的服务器。</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="255" />
            <source>The camera refused its saved password.</source>
            <translation>摄像头拒绝了保存的密码。</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="497" />
            <source>reconnecting</source>
            <translation>正在重连</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="495" />
            <source>live</source>
            <translation>直播中</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="494" />
            <source>connecting</source>
            <translation>正在连接</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="493" />
            <source>offline</source>
            <translation>离线</translation>
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="496" />
            <source>refused</source>
            <translation>已拒绝</translation>
        </message>
    </context>
    <context>
        <name>WallCamerasDialog</name>
        <message>
            <location filename="../shell/WallCamerasDialog.cpp" line="13" />
            <source>Show these cameras:</source>
            <translation>显示这些摄像头：</translation>
        </message>
        <message>
            <location filename="../shell/WallCamerasDialog.cpp" line="11" />
            <source>Cameras on the wall</source>
            <translation>多画面中的摄像头</translation>
        </message>
    </context>
</TS>
