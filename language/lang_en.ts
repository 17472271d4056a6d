<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>BCP</name>
        <message>
            <location filename="../bcp/BCP.cpp" line="146" />
            <source>From="</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="147" />
            <source>type=%1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="148" />
            <source>id="</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="149" />
            <source>to="</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../bcp/BCP.cpp" line="150" />
            <source>Subject:</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>LoginDialog</name>
        <message>
            <location filename="../account/LoginDialog.cpp" line="233" />
            <source>Welcome</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="234" />
            <source>Login With Camera ID</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="235" />
            <source>Camera ID:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="236" />
            <source>Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="237" />
            <source>Save Account</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="238" />
            <source>Login</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="239" />
            <source>Forget password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="240" />
            <source>Login with microblog account</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="241" />
            <location filename="../account/LoginDialog.cpp" line="242" />
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="243" />
            <source>new account</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="244" />
            <source>Registering....</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="246" />
            <source>Remove ID</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="248" />
            <source>Passwords cannot be remembered: this desktop offers no secret store.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="274" />
            <source>Account Store</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="275" />
            <source>The remembered accounts could not be read. The file was kept as:
%1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="428" />
            <location filename="../account/LoginDialog.cpp" line="435" />
            <location filename="../account/LoginDialog.cpp" line="438" />
            <source>Login Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="428" />
            <source>Can't connect to server: invalid name or server not reachable.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="435" />
            <source>Invalid username or password.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="438" />
            <source>Internal error.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="554" />
            <source>Reset Password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialog.cpp" line="554" />
            <source>Cannot found this camera in local network area.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>Double-click a remembered microblog account, or sign in with a new one.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog sign-in page cannot be shown: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog sign-in gave an account this viewer cannot use.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The service refused the remembered password of the microblog account %1. Register the account again?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../account/LoginDialogWeibo.cpp" line="1" />
            <source>The microblog account could not be registered on the service.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>Main_Window</name>
        <message>
            <location filename="../shell/Main_Window.cpp" line="985" />
            <source>Cameras</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="132" />
            <source>Welcome</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="342" />
            <source>Signed in as %1</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <location filename="../shell/Main_Window.cpp" line="385" />
            <source>Connection lost; reconnecting in %n s</source>
            <translation type="unfinished">
                <numerusform />
                <numerusform />
            </translation>
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="387" />
            <source>Reconnecting...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="410" />
            <source>Camera %1 is online</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="422" />
            <source>Camera %1 is offline</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="444" />
            <source>Model: %1  Firmware: %2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="484" />
            <source>Recording Storage Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="483" />
            <source>Do you want to format storage device?
It will clean stored recording media and then reboot camera!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="505" />
            <source>Rebooting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="505" />
            <source>The camera is restarting. The view comes back when it is online again.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="473" />
            <source>Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="474" />
            <source>The camera did not come online.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="681" />
            <source>Microblog Share Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Remote Playback</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Live View</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="647" />
            <source>Camera is not ready for setting.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="881" />
            <source>Bind Camera</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="949" />
            <source>Bound Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="949" />
            <source>Your sina account has already bound to a camera,so turn to the original one.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="957" />
            <source>Microblog account: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/Main_Window.cpp" line="867" />
            <source>The Camera you want to bind has been bound to this account or make sure the informatin you input is correct!</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>CameraView</name>
        <message>
            <location filename="../shell/CameraView.cpp" line="179" />
            <source>The camera is offline. Waiting for it...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="46" />
            <source>Remote Playback</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="45" />
            <source>Live View</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="363" />
            <source>Connecting...</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <location filename="../shell/CameraView.cpp" line="780" />
            <source>Reconnecting in %n s...</source>
            <translation type="unfinished">
                <numerusform />
                <numerusform />
            </translation>
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="812" />
            <source>Snap Shot</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="812" />
            <source>Camera is not ready for snapshot</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="819" />
            <source>Snapshot Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="819" />
            <source>Can not snapshot. Please check if the snapshot path is available.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="823" />
            <source>Image is saved at:
  %1 </source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="829" />
            <source>Record Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="829" />
            <source>P2P channel is not ready for recording.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="842" />
            <source>Save Media Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="842" />
            <source>Can not save media. Please check if the save path is available.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="356" />
            <source>Camera is being used by other users, you can only view pictures which are one frame per second.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="531" />
            <source>The camera refused to send its stream.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="548" />
            <source>End of the recording</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="599" />
            <source>Can&apos;t get the configuration information from this camera!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="603" />
            <source>This camera don&apos;t have a storage device attached!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="608" />
            <source>Remote Playback is being used by other users, please try again later.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="622" />
            <source>Fetching recording timestamp ...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraView.cpp" line="644" />
            <source>There is no recording on the camera&apos;s storage device.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>MessageDialog</name>
        <message>
            <location filename="../ui/MessageDialog.cpp" line="73" />
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../ui/MessageDialog.cpp" line="74" />
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Yes</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>No</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <location filename="../shell/main.cpp" line="21" />
            <source>Qelto Viewer</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>NaviBar</name>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="27" />
            <location filename="../shell/widgets/NaviBar.cpp" line="27" />
            <source>HD</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="28" />
            <source>SD</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="29" />
            <source>Smooth</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="45" />
            <source>Liveplay</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="46" />
            <source>Playback</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="47" />
            <source>Snapshot</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="48" />
            <source>Save</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="49" />
            <source>cHome</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="50" />
            <source>Light</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="51" />
            <source>Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/widgets/NaviBar.cpp" line="52" />
            <source>Share</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>LanguageSettingDialog</name>
        <message>
            <source>Language:</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>RecordSettingDialog</name>
        <message>
            <source>Start SD Card Recording</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Stop SD Card Recording</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Enable Recording Audio</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>disable Recording Audio</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>FTP Recording Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Enable Ftp Record</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>IP Address:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Account:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Save Path:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>To Set FTP Profile Correctly,Please Stop SD Card Record First!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Recording Storage Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Do you want to format storage device?
It will clean stored recording media and then reboot camera!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Note</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Please stop SD Card recording first! </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Your ftp is success!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Your ftp is failed!</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SettingDialog</name>
        <message>
            <source>Account Setting              ＞</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Recording Setting            &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Update Setting                &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless Setting               &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Capture Setting               &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Language Setting            &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>System Tools                    &gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Note</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Your device doesn't have storage</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Update Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Camera is not ready for update setting.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SettingPage</name>
        <message>
            <source>Account Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Capture Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Language Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Recording Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>System Tools</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Update Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SysToolsDialog</name>
        <message>
            <source>Reboot Camera</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Video Standard</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>50 Hz</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>60 Hz</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Flip/Mirror Control</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Flip Video</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Mirror Video</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OSD (Water Print)</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Private Mode</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>On</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Off</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Set Camera Time</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Do you really want to reboot the remote camera?</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>WirelessSettingDialog</name>
        <message>
            <source>Wireless AP:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Show Password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status: Getting AP list from camera ...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status: Got AP list from camera.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>connected</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status: Connecting to </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status:  Connecting to </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status:  Requesting </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source> for IP address ......</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status:  Recovery </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source> successfully!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status:  Set </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Success!
 Recovery succeed!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Success!
 Your current set is OK!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Status:  The camera did not say which network it joined.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera did not report a wireless network. Please check its network.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>accountSettingDialog</name>
        <message>
            <source>In order to prevent unauthorized use of your product, please replace the original password and take good care of your new password.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Old Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>New Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Confirm Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Bind Camera:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unbind Camera</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Setup password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Sorry, Please input the old password to identify.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Sorry, the password do not match.Please confirm the new password!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Your password is changed.
 Please Exit and Login agian with your new password!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Sorry, the new password must have at least %1 letters or digits.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Sorry, the camera did not change its password. Check the old password and try again.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Do you really want to delete the remote camera?</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>capturesettingDlg</name>
        <message>
            <source>Streaming Download Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>SnapShot Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Save Path:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Open Directory</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>updateSettingDialog</name>
        <message>
            <source>Camera</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>New version %1 is available, click here to upgrade.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Camera is up to date.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Camera Updating</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Do you want to update the camera's program?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Current Version</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Available Version</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Orvane %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Orvane is up to date.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>AlarmNotifier</name>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="152" />
            <source>Alarm Record</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="110" />
            <source>Alarm from camera %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="119" />
            <source>Camera %1 is online again</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlarmNotifier.cpp" line="119" />
            <source>Camera %1 is offline</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>AlterDialog</name>
        <message>
            <location filename="../home/AlterDialog.cpp" line="48" />
            <source>The picture cannot be encoded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="103" />
            <source>Dialog</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="107" />
            <source>Alarm Record</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="114" />
            <location filename="../home/AlterDialog.cpp" line="169" />
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="156" />
            <source>Download</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="332" />
            <source>Save Image</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="334" />
            <source>Please choose a picture to save first.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="341" />
            <source>The folder cannot be made.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="346" />
            <source>Can not save the image at:
  %1
%2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="351" />
            <source>Image is saved at:
  %1 </source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="237" />
            <source>Camera came online</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/AlterDialog.cpp" line="237" />
            <source>Camera went offline</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>HomeDevices</name>
        <message>
            <location filename="../home/HomeDevices.cpp" line="20" />
            <source>Door1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="21" />
            <source>Door2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="22" />
            <source>Door3</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="23" />
            <source>PIR1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="24" />
            <source>PIR2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="26" />
            <source>Temperature：</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="27" />
            <source>Humidity：</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="28" />
            <source>Power：</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="29" />
            <source>Light1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="30" />
            <source>Light2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="31" />
            <source>Light3</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="32" />
            <source>Light4</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="33" />
            <source>Light5</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="34" />
            <source>Light6</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="35" />
            <source>Curtain1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="36" />
            <source>Curtain2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="37" />
            <source>Gas Valve</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="41" />
            <source>Go Out</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="41" />
            <source>At Home</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="42" />
            <source>Sleep</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="42" />
            <source>Custom</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="43" />
            <source>Default</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/HomeDevices.cpp" line="43" />
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SceneDialog</name>
        <message>
            <location filename="../home/SceneDialog.cpp" line="21" />
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="21" />
            <source>Custom</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="22" />
            <source>Sleep</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="22" />
            <source>At Home</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="23" />
            <source>Go Out</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="24" />
            <source>Sunday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="24" />
            <source>Monday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="25" />
            <source>Tuesday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="25" />
            <source>Wednesday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="26" />
            <source>Thursday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="26" />
            <source>Friday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="27" />
            <source>Saturday</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="78" />
            <location filename="../home/SceneDialog.cpp" line="110" />
            <source>Apply</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="84" />
            <source>Scene</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="113" />
            <source>Defense Time</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="115" />
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="221" />
            <location filename="../home/SceneDialog.cpp" line="226" />
            <source>Set Defense Time</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="222" />
            <source>Failed to set defense time, 
Start time must be less than the end time.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="226" />
            <source>Failed to set defense time, 
please check if time collide?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="247" />
            <source>Select Days</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="250" />
            <source>Select Weekends</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SceneDialog.cpp" line="250" />
            <source>Select Weekdays</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SensorAdd</name>
        <message>
            <location filename="../home/SensorAdd.cpp" line="22" />
            <source>Device</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="22" />
            <source>Status</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="35" />
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="47" />
            <source>not added</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="48" />
            <source>Delete</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="48" />
            <source>Add</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="56" />
            <source>Add Sensor</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="57" />
            <source>Please press "add/delete button" of the sensor you want to add three times.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="59" />
            <source>Delete Sensor</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorAdd.cpp" line="60" />
            <source>Please press "add/delete button" of the sensor you want to delete three times.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SensorDialog</name>
        <message>
            <location filename="../home/SensorDialog.cpp" line="66" />
            <source>Alarm Record</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="108" />
            <source>Add/Delete</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="110" />
            <source>Scene Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="112" />
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="211" />
            <source>%1 Sensor</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="213" />
            <source>%1 sensor device in process.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="215" />
            <source>%1 sensor device succeeded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="224" />
            <source>%1 sensor device failed.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="226" />
            <source>Sensor device is already added.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>name: %1    status: %2 </source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>on</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../home/SensorDialog.cpp" line="250" />
            <source>off</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>SINADialog</name>
        <message>
            <source>Bind Camera</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Account:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Bind</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Microblog Share Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Current Microblog:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Change Account</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Start Share</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Stop Share</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Share Duration：</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Hours</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Share Interval：</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Minutes</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Share text: 
(Less than 200 bytes)</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Please stop current share before change account.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Back</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The microblog sign-in page cannot be shown: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Loading...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Reading the microblog account...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Attention: The usage of microblog have %1-hour expire, please re-authorization by then.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The Camera you want to bind has been bound to this account or make sure the informatin you input is correct!</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>WeiboWebPage</name>
        <message>
            <source>The certificate of %1 is not trusted; the page was not loaded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The microblog page could not be loaded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The web page component is not installed.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The web page cannot run as the system administrator (root).</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>WeiboNameLookup</name>
        <message>
            <source>The microblog server&apos;s certificate is not trusted.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The microblog account could not be read (error %1).</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>ReSetPasswdDialog</name>
        <message>
            <source>Get Local Camera&apos;s Password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Camera Name :</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password :</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>GetPassword</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>New Password :</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>A new password is set in Setting &gt; Account after signing in.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Apply</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Close</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera does not tell its password.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera did not answer.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>HelperProcess</name>
        <message>
            <source>the helper did not start within %1 ms</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>the helper ended abnormally</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>the helper ended with exit code %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>no local port for the stream: %1 is taken (%2), and no other is free (%3)</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>PluginWebPage</name>
        <message>
            <source>The certificate of %1 is not trusted; the page was not loaded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The microblog page could not be loaded.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>TolvexDownloadDialog</name>
        <message>
            <source>Dialog</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Found the new version, do you want to upgrade?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>New Version is:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The upgrade is forced to upgrade!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Yes</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>No</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Note</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unable to check the version.txt ,please check the update server!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Downloading...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>HTTP</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unable to save the file %1: %2.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Upgrade Error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The download is larger than %1 bytes; it was stopped.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer carries no signature.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The download arrived incomplete: the server closed the connection early.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Remote upgrade host name was not found.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Network reply error occurred.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Tolvex Upgrade</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Download failed. You can login and try again.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer arrived incomplete.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The current Tolvex is to close for upgrading!</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer could not be started. The viewer stays open.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>Upgrade</name>
        <message>
            <source>The version file is missing.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The version file cannot be read.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The version file has fewer than four lines.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The version file names no version.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer name "%1" is not a plain file name.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer&apos;s checksum does not match the version file.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer carries no signature.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The installer&apos;s signature is not valid.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Refused to download from %1: upgrades come only over HTTPS.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The version file is larger than %1 bytes.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The version file cannot be saved: %1</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>WizardDialog</name>
        <message>
            <source>Setup Wizard</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera you want to access is offline, you can recover it by configuring the camera wireless network or switching to another camera account.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Setup Wireless</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Switch Account</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Clear WiFi</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless Setting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless AP:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Show Password</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>1. Put your camera near computer&apos;s speaker and power on it.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>2. Select or input wireless AP and password of your network.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>3. Click OK button after you hear the camera&apos;s beep booting voice.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>4. Wireless network is setting by sound .</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The network name and password are played aloud: anyone near the speaker can hear them.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Wireless network is setting. Please wait camera setting and rebooting...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Setup Failed</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Fail to setup camera wireless network, please follow up below instructions to get help</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>1. Replug in the camera power cable and waiting for two minutes until you hear the beep booting voice.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>2. Moving the camera to computer&apos;s speaker less than 10cm.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>3. Click "Try Again" go to camera&apos;s wireless setup.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Leave</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Try Again</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera is not on the local network.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Clearing the camera&apos;s wireless settings...</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera forgot its wireless settings.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The camera could not clear its wireless settings: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Can not get wireless AP automatically. Please input available wireless AP by yourself.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>NetworkPicture</name>
        <message>
            <location filename="../ui/NetworkPicture.cpp" line="1" />
            <source>picture unavailable</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>PictureFile</name>
        <message>
            <location filename="../ui/PictureFile.cpp" line="1" />
            <source>The picture cannot be encoded.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>StatusOverlay</name>
        <message>
            <source>Downloading...</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>CameraWall</name>
        <message>
            <location filename="../shell/CameraWall.cpp" line="264" />
            <source>No password is saved for this camera.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="256" />
            <source>The camera&apos;s server could not be reached.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="255" />
            <source>The camera refused its saved password.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="497" />
            <source>reconnecting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="495" />
            <source>live</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="494" />
            <source>connecting</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="493" />
            <source>offline</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/CameraWall.cpp" line="496" />
            <source>refused</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>WallCamerasDialog</name>
        <message>
            <location filename="../shell/WallCamerasDialog.cpp" line="13" />
            <source>Show these cameras:</source>
            <translation type="unfinished" />
        </message>
        <message>
            <location filename="../shell/WallCamerasDialog.cpp" line="11" />
            <source>Cameras on the wall</source>
            <translation type="unfinished" />
        </message>
    </context>
</TS>
