// The editor's pages as data, with every field's rule.
#include "EditorPages.h"

#include <algorithm>

namespace settings {

namespace {

// The rules the table below gives by name. A row without one has the plain
// rule: its up-down steps 0 to 247, leaving it limits a typed number to 247.
constexpr FieldRule kTenMetres{.upDown = {0, 2550, 10}, .first = FirstLimit::TenMetres};
// Leaving clamps to 1023, raises 1..759 to 760 and rounds down to a multiple of 4: 1021 becomes
// 1020 and 300 becomes 760, while 0 stays 0 and switches the pulse off. The up-down never steps
// below 760, so 0 can only be typed.
constexpr FieldRule kLandingPulse{.upDown = {760, 1023, 4}, .first = FirstLimit::LandingPulse};
// The Byte first limit replaces the plain 247 cap, so 255 survives leaving the field. 300 becomes
// 255 and -3 becomes 0, the same range the up-down covers.
constexpr FieldRule kFailsafeTime{.upDown = {0, 255, 1}, .first = FirstLimit::Byte};
// The up-down steps to 255, but leaving the field limits it to 247.
constexpr FieldRule kServoSwitchValue{.upDown = {0, 255, 1}};
// The further range keeps a typed rate within 2..8, so 1 becomes 2 and 9 becomes 8. The
// ServoRefresh special then raises it to 3 or 4 when CBServo3 or CBServo4 picks an Out1 or Out2
// item, and reports the rate that servos 3 to 5 follow.
constexpr FieldRule kServoRefresh{.upDown = {2, 8, 1}, .lowest = 2, .highest = 8,
                                  .special = FieldSpecial::ServoRefresh};
// Typed, the offset may go beyond what its up-down steps. It stops at 59: from
// 60 on the stored byte means "declination off" and would not read back.
constexpr FieldRule kCompassOffset{.upDown = {-5, 5, 1}, .lowest = -60, .highest = 59};
// Typed values are clamped to the up-down's own 1..16, so 0 becomes 1 and 20 becomes 16.
constexpr FieldRule kGyroStability{.upDown = {1, 16, 1}, .lowest = 1, .highest = 16};
// Only an upper bound. Because typedOnly is false, a picked item's number is capped at 25 as well
// as a typed one.
constexpr FieldRule kServoFilter{.upDown = {0, 25, 1}, .highest = 25};
// Leaving caps a gain at 20: 35 becomes 20, and values up to 20 keep the text as typed.
constexpr FieldRule kStickGain{.highest = 20};
// Above 245 the byte stands for the outputs and potis.
constexpr FieldRule kServoWithOutputs{.highest = 245, .typedOnly = true};
// Only the plain limits run. ApplyFieldRule then sets emergencyGasLimit when they found a number,
// so the window can apply EmergencyGasLimit: 99 with the vario failsafe, 255 without.
constexpr FieldRule kEmergencyGas{.special = FieldSpecial::EmergencyGas};
// The value is capped at 160 first. The NeutralPoint step then raises 1..79 to 80 and turns
// negatives into 0, so 50 becomes 80, 200 becomes 160 and 0 stays automatic.
// CBStickNeutralPointEasy shares this rule.
constexpr FieldRule kNeutralPoint{.highest = 160, .special = FieldSpecial::NeutralPoint};
// Plain limits. The result only asks for the voltage labels to be worked out again, and it asks
// even when the text was unreadable.
constexpr FieldRule kVoltage{.special = FieldSpecial::VoltageLabels};
// Plain limits plus a request to work out the hover label again. Only CBHover uses it.
constexpr FieldRule kHover{.special = FieldSpecial::HoverLabel};
// The up-down covers channels 0..16, but no rule runs on leaving, so the rules here do not limit a
// typed value.
constexpr FieldRule kFailsafeChannel{.upDown = {0, 16, 1}, .leave = FieldLeave::None};
// Plain 0..247 up-down with no rule on leaving. CBGPSAngleLimit and the four bit-mask fields in
// OwnLayoutFields use it.
constexpr FieldRule kNoLeaveRule{.leave = FieldLeave::None};
// Leaving runs ApplyChannelRule instead of the value rule. An empty field becomes 0, a picked item
// is kept, and 15 or a non-number becomes 12. The channel assignments, motor safety switch,
// start/land and laser altitude channels use it.
constexpr FieldRule kChannel{.leave = FieldLeave::ChannelRule};

// The default FieldRule: Typed247 cap, a 0..247 up-down in steps of 1, the value rule on leaving
// and no special. It has static storage, so FieldRuleOf can hand out a reference to it.
const FieldRule kPlainRule{};

} // namespace

// Built once, on the first call. Nothing changes the vector afterwards, so the returned reference
// and the row pointers FindFieldRow hands out stay valid for the whole run.
const std::vector<PageRow> &EditorPages()
{
    // A PageRow lists name, caption, master check box, its caption, panel, fields, then check
    // rows. A FieldRow lists name, caption, note, label name and note label name. A row written as
    // plain braces keeps the plain rule, and one written with .With(rule) gets a copy carrying
    // that rule. Pages that omit their lists, such as TabSheet13, get empty ones.
    static const std::vector<PageRow> pages = {
        {"TabEasySetup", "Easy Setup"},
        {"TabSheet6", "Channels", "", "", "", {
            FieldRow{"CBChannel3", "GAS:"}.With(kChannel), FieldRow{"CBChannel4", "YAW:"}.With(kChannel),
            FieldRow{"CBChannel1", "NICK:"}.With(kChannel), FieldRow{"CBChannel2", "ROLL:"}.With(kChannel),
            FieldRow{"CBChannel5", "Poti1:"}.With(kChannel), FieldRow{"CBChannel6", "Poti2:"}.With(kChannel),
            FieldRow{"CBChannel7", "Poti3:"}.With(kChannel), FieldRow{"CBChannel8", "Poti4:"}.With(kChannel),
            FieldRow{"CBChannel9", "Poti5:"}.With(kChannel), FieldRow{"CBChannel10", "Poti6:"}.With(kChannel),
            FieldRow{"CBChannel11", "Poti7:"}.With(kChannel), FieldRow{"CBChannel12", "Poti8:"}.With(kChannel),
            {"CBReceiver", "Select receiver:"},
            FieldRow{"CBMotorSafetySwitch", "Motor safety switch:", "", "LMotorSafetySwitch"}.With(kChannel)},
         {{"CBMotorSwitchMode", "motor start/stop -> gas 0 && motor switch on/off"},
          {"ChkSpeakAll", "Telemetry: Speak all events"}}},
        {"TabCamera", "Camera", "", "", "", {
            {"CBServoNickControl", "Servo control:", "Nick"}, {"CBServoRollControl", "Servo control:", "Roll"},
            {"CBServoNickComp", "Compensation:"}, {"CBServoRollComp", "Compensation:"},
            {"CBServoNickFailsafe", "Failsafe value:", "0 - OFF"},
            {"CBServoRollFailsafe", "Failsafe value:", "0 - OFF"},
            {"CBServoNickMin", "Servo min:"}, {"CBServoRollMin", "Servo min:"},
            {"CBServoNickMax", "Servo max:"}, {"CBServoRollMax", "Servo max:"},
            FieldRow{"CBServoFilterNick", "Servo filter:", "0 - OFF"}.With(kServoFilter),
            FieldRow{"CBServoFilterRoll", "Servo filter:", "0 - OFF"}.With(kServoFilter),
            FieldRow{"CBServoNickRefresh", "Servo refresh rate:", "2-fastest"}.With(kServoRefresh),
            {"CBServoManualSpeedControl", "Manual control speed:", "1-fastest"},
            FieldRow{"CBServo3", "Servo 3:", "", "LServo3"}.With(kServoWithOutputs),
            {"CBServo3Failsafe", "Failsafe value:"},
            FieldRow{"CBServo3OnValue", "on:"}.With(kServoSwitchValue),
            FieldRow{"CBServo3OffValue", "off:"}.With(kServoSwitchValue),
            FieldRow{"CBServo4", "Servo 4:", "", "LServo4"}.With(kServoWithOutputs),
            {"CBServo4Failsafe", "Failsafe value:"},
            FieldRow{"CBServo4OnValue", "on:"}.With(kServoSwitchValue),
            FieldRow{"CBServo4OffValue", "off:"}.With(kServoSwitchValue),
            {"CBServo5", "Servo 5:", "", "LServo5"}, {"CBServo5Failsafe", "Failsafe value:"}},
         {{"ChkServoNickInvert", "invert direction"}, {"ChkServoRollInvert", "invert direction"},
          {"ChkServoNickCompOFF", "Compensation OFF"}, {"ChkServoNickReleative", "Servo relative"},
          {"CBServo3Out1", "->Out1"}, {"CBServo3Out2", "->Out2"},
          {"CBServo4Out1", "->Out1"}, {"CBServo4Out2", "->Out2"}}},
        {"TabLensBoard", "LensBoard", "", "", "", {
            {"CBLensBoardModeChannel", "Mode Channel:", "LensBoard"}, {"CBLensBoardZoomChannel", "Zoom Channel:"},
            {"CBPivotBoardYawChannel", "Yaw Channel:", "PivotBoard"}, {"CBPivotBoardOUT1", "OUT1:"},
            {"CBPivotBoardOUT2", "OUT2:"}}},
        {"TabSheet13", "Output"},
        {"TabConfiguration", "Configuration", "", "", "", {},
         {{"CBAltitudeControl", "Altitude control"}, {"CBCompass", "Compass"},
          {"CBOrientationFixed", "Orientation fixed (Carefree)"}, {"CBGPS", "GPS"},
          {"CBSensitiveReceiver", "Sensitive receiver signal validation"},
          {"CBRotationrateLimiter", "Rotationrate limiter"}, {"CBHeadingHold", "Heading Hold (Nick/Roll)"}}},
        {"TabStick", "Stick", "", "", "", {
            FieldRow{"CBStick_P", "Nick/Roll P:"}.With(kStickGain),
            FieldRow{"CBStick_D", "Nick/Roll D:"}.With(kStickGain), {"CBGier_P", "Yaw P:"},
            {"CBExternalControl", "External Control:", "0 - OFF, above 128 - ON"}}},
        {"TabLooping", "Looping", "", "", "PLoopingSettings", {
            {"CBLoopGasLimit", "Gas limit:"}, {"CBLoopThreshold", "Response threshold:"},
            {"CBLoopHysteresis", "Hysteresis"}, {"CBTurnOverNick", "TurnOver Nick"},
            {"CBTurnOverRoll", "TurnOver Roll"}}},
        {"TabAltitude", "Altitude", "ChkAltitudeControl", "Enable Altitude control", "PAltitudeSettings", {
            {"CBMaxHoehe", "Setpoint:"}, {"CBHoeheMinSchub", "Min. Gas:"}, {"CBHoehe_P", "Altitude P:"},
            {"CBLuftdruck_P", "Barometric D:"}, {"CBAccWirkung", "Z-ACC:"},
            {"CBHoeheGain", "Gain / Rate:", "", "LHeightGain"},
            FieldRow{"CBHover", "Hover variation:", "", "", "LHoverValue"}.With(kHover),
            {"CBTiltCompensation", "Tilt compensation:", "%"},
            FieldRow{"CBStickNeutralPoint", "Stick neutral:\r\npoint", "0 - automatic\n127 - middle position",
                     "LStickNeutralPoint", "LInfoStickNeutralPoint"}.With(kNeutralPoint),
            {"CBMaxAltitude", "Max. Altitude:", "[m]"},
            FieldRow{"CBStartLandChannel", "Auto Start/Land Channel:"}.With(kChannel),
            {"CBLandingSpeed", "Landing speed:", "[0.1m/s]"},
            FieldRow{"CBLandingPulse", "ACC Z Landing puls:", "0 - disabled"}.With(kLandingPulse),
            FieldRow{"CBLaserAltitudeChannel", "Laser Altitude Channel:"}.With(kChannel),
            {"CBLaserAltitudeParameter", "Laser Altitude Parameter:"}},
         {{"ChkUseSwitchSetpoint", "Use switch setpoint"}, {"ChkAcousticVario", "Acoustic vario"}}},
        {"TabNavi1", "Way-Board", "CBGPS1", "Enable GPS", "PWayBoard1", {
            {"CB_GPS_ModeControl", "GPS Mode Control:"}, {"CB_GPS_Gain", "GPS Gain:", "[%]"},
            {"CB_StickThreshold", "GPS Stick Threshold:", "0- PostionHold by Mode Control"},
            {"CB_GPS_MinSat", "Min. Sat."},
            {"CB_GPS_P", "GPS-P:"}, {"CB_GPS_P_Limit", "Limit:"}, {"CB_GPS_I", "GPS-I:"}, {"CB_GPS_I_Limit", "Limit:"},
            {"CB_GPS_D", "GPS-D:"}, {"CB_GPS_D_Limit", "Limit:"}, {"CB_GPS_Acc", "GPS Acc:"},
            {"CBExternalGPS", "Channel:", "Use external GPS (NMEA input) for flight"}}},
        {"TabNavi2", "Way-Board 2", "CBGPS2", "Enable GPS", "PWayBoard2", {
            {"CBWindCorrection", "GPS Wind Correction:", "[%]"}, {"CBSpeedCompensation", "ACC Compensation:"},
            FieldRow{"CBMaxFlyingRange", "Max. Flying Range:", "[m]  0 - disabled"}.With(kTenMetres),
            FieldRow{"CBGPSAngleLimit", "GPS Angle Limit:"}.With(kNoLeaveRule),
            {"CBGPS_PH_Login_time", "PositionHold\r\nLogin time:", "[s] "},
            {"CBCH_Altitude", "ComingHome Altitude:", "[m]  0 - disabled"},
            {"CBCHOrientation", "ComingHome Orientation:"},
            {"CBSingleWPControlChannel", "Single WP control channel:", "uses Single WP #1 for storage"},
            {"CBMenuKeyChannel", "Next WP channel:"}, {"CBSingleWPSpeed", "Single WP speed:", "[0.1m/s]"},
            FieldRow{"CBDescendRange", "Descend range:", "[m]  0 - disabled"}.With(kTenMetres)},
         {{"CBShiftablePH", "Dynamic PostionHold (dPH)"}, {"ChkGainAltitudeWP", "Gain altitude (up to 20m) before 1st Waypoint"}}},
        {"TabMisc", "Misc", "", "", "", {
            {"CBSchubMin", "Min. Gas:"}, {"CBSchubMax", "Max. Gas:"}, {"CBKompassWirkung", "Compass effect:"},
            FieldRow{"CBCompassOffset", "Compass offset [\u00b0]"}.With(kCompassOffset),
            {"CBOrientationModeControl", "Carefree control:"},
            FieldRow{"CBUnterSpannung", "Under voltage [0.1V]:", "", "", "LUnderVoltage"}.With(kVoltage),
            FieldRow{"CBCHVoltage", "CH voltage [0.1V]:", "", "", "LCHVoltage"}.With(kVoltage),
            FieldRow{"CBAutoLandingVoltage", "Autoland. voltage [0.1V]:", "", "", "LAutoLandingVoltage"}.With(kVoltage),
            {"CBRxTimeout", "Emergency time [0.1s]:", "Sender signal lost:"},
            FieldRow{"CBNotSchub", "Emergency-Gas:", "%", "", "LNotGasProzent"}.With(kEmergencyGas),
            FieldRow{"CBFailsafeTime", "Failsafe CH time:", "[s] 0 - OFF, 255 - no limit"}.With(kFailsafeTime),
            FieldRow{"CBFailsafeChannel", "Failsafe channel", "0 - OFF"}.With(kFailsafeChannel),
            {"CBFailsafeAltitude", "Failsafe altitude", "0 - no change"}},
         {{"CBTeachableCF", "Teachable Carefree"}, {"CBDisableDeclinationCalc", "Disable declination calc."},
          {"CBErrorBeepRCLostOff", "No beep without \r\nactive sender"}, {"CBVarioFailsafe", ""},
          {"CBIgnoreMagError", "ignore magnet error at startup"}, {"CBNoSD_NoStart", "not start without SD card"},
          {"CBNoGPSFix", "not start without GPS fix"}, {"CBFlyZoneRequired", "not start without defined FlyZone"},
          {"CBFlyZoneLand", "land, if not possible to return to FlyZone"}}},
        {"TabGyro", "Gyro", "", "", "", {
            {"CBGyro_P", "Gyro P:"}, {"CBGyro_I", "Gyro I:"}, {"CBGyro_D", "Gyro D:"}, {"CBGyroGier_P", "Yaw P:"},
            {"CBGyroGier_I", "Yaw I:"}, {"CBDynStability", "Dynamic stability:"},
            {"CBACC_Gyro_Faktor", "ACC / Gyro - Factor:"}, {"CBKoppel_ACC_Wirkung", "ACC / Gyro - Comp:"},
            {"CB_I_Faktor", "Main I:"}, {"CBDriftkomp", "Drift-Compensation"},
            FieldRow{"CBGyroStability", "Gyro stability"}.With(kGyroStability),
            {"CBMotorSmooth", "Motor smooth"}},
         {{"CBRotationrateLimiter2", "Rotationrate limiter"}}},
        {"TabUser", "User", "", "", "", {
            {"CBUserParam1", "Parameter 1:"}, {"CBUserParam2", "Parameter 2:"}, {"CBUserParam3", "Parameter 3:"},
            {"CBUserParam4", "Parameter 4:"}, {"CBUserParam5", "Parameter 5:"}, {"CBUserParam6", "Parameter 6:"},
            {"CBUserParam7", "Parameter 7:"}, {"CBUserParam8", "Parameter 8:"}}},
        {"TabCoupling", "Coupling", "", "", "PCouping", {
            {"CBNickRollMitkopplung", "Yaw\r\n pos. feedback:"}, {"CBNickRollFeedBack", "Nick / Roll\r\nfeedback:"},
            {"CBYawCorrection", "Yaw correction:"}}},
        {"TabMotorMixer", "Mixer-SETUP"},
    };
    return pages;
}

// Built once, like the pages. The CB_J16/CB_J17 bit masks and their warning counterparts get no
// leave rule, and CBStickNeutralPointEasy gets the same neutral-point rule as the Altitude page's
// field.
const std::vector<FieldRow> &OwnLayoutFields()
{
    // These are searched only after every page, so a name that also appeared in a page row would
    // resolve to the page row.
    static const std::vector<FieldRow> fields = {
        FieldRow{"CB_J16_Bitmask"}.With(kNoLeaveRule),
        FieldRow{"CB_J17_Bitmask"}.With(kNoLeaveRule),
        FieldRow{"CB_WARN_J16_Bitmask"}.With(kNoLeaveRule),
        FieldRow{"CB_WARN_J17_Bitmask"}.With(kNoLeaveRule),
        FieldRow{"CBStickNeutralPointEasy"}.With(kNeutralPoint),
    };
    return fields;
}

// Scans every page's fields in page order, then OwnLayoutFields, and the first exact,
// case-sensitive name match wins. Only field rows are searched, so a check-box name returns
// nullptr.
const FieldRow *FindFieldRow(QStringView name)
{
    // The stored C-string names are compared as Latin-1 against the view, so "CBChannel1" does not
    // match "cbchannel1".
    auto named = [name](const FieldRow &f) { return name == QLatin1String(f.name); };
    for (const PageRow &page : EditorPages())
        if (auto it = std::find_if(page.fields.begin(), page.fields.end(), named); it != page.fields.end())
            return &*it;
    // Reached only when no page holds the name.
    const std::vector<FieldRow> &own = OwnLayoutFields();
    auto it = std::find_if(own.begin(), own.end(), named);
    return it != own.end() ? &*it : nullptr;
}

// This never fails: an unknown name, a check-box name or a field written without .With gets the
// plain rule. For example, "CBGyro_P" and an unknown name both yield the 0..247 up-down and the
// 247 cap.
const FieldRule &FieldRuleOf(QStringView name)
{
    const FieldRow *row = FindFieldRow(name);
    return row ? row->rule : kPlainRule;
}

} // namespace settings
