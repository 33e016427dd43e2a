/*
 * Maps each byte of a parameter set that has a file key to its editor control, value kind, file
 * section and key, default and display scale. Three tables cover the value bytes 15..137, the
 * channel bytes 2..13 and the five whole flag bytes. FlagBits splits four flag bytes and three
 * bits of the fifth among single controls, and ParamFileLayout fixes the order in which a file is
 * written. FindParamByte turns a byte offset into its row: directly by index for the two
 * contiguous tables, and by search among the flag bytes. ValueIndex goes from a control name back
 * to a value index.
 */
#include "ValueTable.h"

#include <cstring>

namespace settings {

// Rows must stay in byte order with no gaps, because FindParamByte takes index i as byte 15 + i
// without reading the byte field; index 111, for example, is byte 126. A file entry is named by
// section and key together, since a key alone repeats: MinGas appears under both Altitude and
// Others, and P under both Altitude and Gyro. Only bytes 95 and 98 (scale 10) and byte 126 (scale
// 4) are scaled, so the default 240 of byte 126 shows as 960. Seven rows are hidden: bytes 40, 56,
// 75, 77, 79, 80 and 100.
const std::array<ParamByteRow, kValueCount> ValueTable = {{
    {15, "CBHoeheMinSchub", ValueKind::Number, "Altitude", "MinGas", 30, 1, false},
    {16, "CBLuftdruck_P", ValueKind::NumberPoti, "Altitude", "Barometric-D", 90, 1, false},
    {17, "CBMaxHoehe", ValueKind::List, "Altitude", "Setpointchannel", 248, 1, false},
    {18, "CBHoehe_P", ValueKind::NumberPoti, "Altitude", "P", 10, 1, false},
    {19, "CBHoeheGain", ValueKind::Number, "Altitude", "Gain", 2, 1, false},
    {20, "CBAccWirkung", ValueKind::NumberPoti, "Altitude", "Z-ACC-Effect", 15, 1, false},
    {21, "CBHover", ValueKind::Number, "Altitude", "HoverVariation", 2, 1, false},
    {22, "CBTiltCompensation", ValueKind::NumberPoti, "Altitude", "TiltCompensation", 100, 1, false},
    {23, "CBStickNeutralPoint", ValueKind::Number, "Altitude", "StickNeutralPoint", 120, 1, false},
    {24, "CBStick_P", ValueKind::Number, "Stick", "Nick_Roll-P", 15, 1, false},
    {25, "CBStick_D", ValueKind::Number, "Stick", "Nick_Roll-D", 30, 1, false},
    {26, "CBGier_P", ValueKind::NumberPoti, "Stick", "Gier-P", 12, 1, false},
    {27, "CBSchubMin", ValueKind::Number, "Others", "MinGas", 15, 1, false},
    {28, "CBSchubMax", ValueKind::Number, "Others", "MaxGas", 247, 1, false},
    {29, "CBACC_Gyro_Faktor", ValueKind::Number, "Gyro", "ACC_Gyro-Factor", 26, 1, false},
    {30, "CBKompassWirkung", ValueKind::NumberPoti, "Others", "Compass-Effect", 128, 1, false},
    {31, "CBGyro_P", ValueKind::NumberPoti, "Gyro", "P", 120, 1, false},
    {32, "CBGyro_I", ValueKind::NumberPoti, "Gyro", "I", 150, 1, false},
    {33, "CBGyro_D", ValueKind::NumberPoti, "Gyro", "D", 0, 1, false},
    {34, "CBGyroGier_P", ValueKind::NumberPoti, "Gyro", "Gier_P", 120, 1, false},
    {35, "CBGyroGier_I", ValueKind::NumberPoti, "Gyro", "Gier_I", 150, 1, false},
    {36, "CBGyroStability", ValueKind::Number, "Gyro", "Stability", 8, 1, false},
    {37, "CBUnterSpannung", ValueKind::Number, "Others", "UnderVoltage", 90, 1, false},
    {38, "CBNotSchub", ValueKind::Number, "Others", "NotGas", 35, 1, false},
    {39, "CBRxTimeout", ValueKind::Number, "Others", "NotGasTime", 20, 1, false},
    {40, "CBDummy", ValueKind::NumberPoti, "Channels", "Receiver", 0, 1, true},
    {41, "CB_I_Faktor", ValueKind::NumberPoti, "Gyro", "Main-I", 5, 1, false},
    {42, "CBUserParam1", ValueKind::NumberPoti, "User", "Parameter_1", 0, 1, false},
    {43, "CBUserParam2", ValueKind::NumberPoti, "User", "Parameter_2", 0, 1, false},
    {44, "CBUserParam3", ValueKind::NumberPoti, "User", "Parameter_3", 0, 1, false},
    {45, "CBUserParam4", ValueKind::NumberPoti, "User", "Parameter_4", 0, 1, false},
    {46, "CBServoNickControl", ValueKind::NumberPoti, "Camera", "ServoNickControl", 249, 1, false},
    {47, "CBServoNickComp", ValueKind::NumberPoti, "Camera", "ServoNickCompensation", 100, 1, false},
    {48, "CBServoNickMin", ValueKind::Number, "Camera", "ServoNickMin", 0, 1, false},
    {49, "CBServoNickMax", ValueKind::Number, "Camera", "ServoNickMax", 247, 1, false},
    {50, "CBServoRollControl", ValueKind::NumberPoti, "Camera", "ServoRollControl", 100, 1, false},
    {51, "CBServoRollComp", ValueKind::NumberPoti, "Camera", "ServoRollCompensation", 100, 1, false},
    {52, "CBServoRollMin", ValueKind::Number, "Camera", "ServoRollMin", 0, 1, false},
    {53, "CBServoRollMax", ValueKind::Number, "Camera", "ServoRollMax", 247, 1, false},
    {54, "CBServoNickRefresh", ValueKind::Number, "Camera", "ServoNickRefreshRate", 5, 1, false},
    {55, "CBServoManualSpeedControl", ValueKind::Number, "Camera", "ManualControlSpeed", 20, 1, false},
    {56, "CBCamOrientation", ValueKind::Number, "Camera", "Orientation", 0, 1, true},
    {57, "CBServo3", ValueKind::NumberPoti, "Camera", "Servo3", 0, 1, false},
    {58, "CBServo4", ValueKind::NumberPoti, "Camera", "Servo4", 0, 1, false},
    {59, "CBServo5", ValueKind::NumberPoti, "Camera", "Servo5", 0, 1, false},
    {60, "CBLoopGasLimit", ValueKind::NumberPoti, "Loop", "GasLimit", 70, 1, false},
    {61, "CBLoopThreshold", ValueKind::Number, "Loop", "StickThreshold", 90, 1, false},
    {62, "CBLoopHysteresis", ValueKind::Number, "Loop", "LoopHysteresis", 60, 1, false},
    {63, "CBNickRollMitkopplung", ValueKind::NumberPoti, "Coupling", "YawPosFeedback", 100, 1, false},
    {64, "CBNickRollFeedBack", ValueKind::NumberPoti, "Coupling", "NickRollFeedback", 65, 1, false},
    {65, "CBYawCorrection", ValueKind::NumberPoti, "Coupling", "YawCorrection", 65, 1, false},
    {66, "CBTurnOverNick", ValueKind::Number, "Loop", "TurnOverNick", 100, 1, false},
    {67, "CBTurnOverRoll", ValueKind::Number, "Loop", "TurnOverRoll", 100, 1, false},
    {68, "CBKoppel_ACC_Wirkung", ValueKind::Number, "Gyro", "ACC_Gyro-Compensation", 8, 1, false},
    {69, "CBDriftkomp", ValueKind::Number, "Gyro", "DriftCompensation", 4, 1, false},
    {70, "CBDynStability", ValueKind::NumberPoti, "Gyro", "DynamicStability", 100, 1, false},
    {71, "CBUserParam5", ValueKind::NumberPoti, "User", "Parameter_5", 0, 1, false},
    {72, "CBUserParam6", ValueKind::NumberPoti, "User", "Parameter_6", 0, 1, false},
    {73, "CBUserParam7", ValueKind::NumberPoti, "User", "Parameter_7", 0, 1, false},
    {74, "CBUserParam8", ValueKind::NumberPoti, "User", "Parameter_8", 0, 1, false},
    {75, "CB_J16_Bitmask", ValueKind::Number, "Output", "J16_Bitmask", 170, 1, true},
    {76, "CB_J16_Timing", ValueKind::NumberPoti, "Output", "J16_Timing", 10, 1, false},
    {77, "CB_J17_Bitmask", ValueKind::Number, "Output", "J17_Bitmask", 170, 1, true},
    {78, "CB_J17_Timing", ValueKind::NumberPoti, "Output", "J17_Timing", 10, 1, false},
    {79, "CB_WARN_J16_Bitmask", ValueKind::Number, "Output", "WARN_J16_Bitmask", 85, 1, true},
    {80, "CB_WARN_J17_Bitmask", ValueKind::Number, "Output", "WARN_J17_Bitmask", 85, 1, true},
    {81, "CBOut1AutomaticParameter", ValueKind::NumberPoti, "Output", "Out1_AutoParameter", 0, 1, false},
    {82, "CB_GPS_ModeControl", ValueKind::List, "WayBoard", "GPS_ModeControlchannel", 0, 1, false},
    {83, "CB_GPS_Gain", ValueKind::NumberPoti, "WayBoard", "GPS_Gain", 100, 1, false},
    {84, "CB_GPS_P", ValueKind::NumberPoti, "WayBoard", "GPS_P", 100, 1, false},
    {85, "CB_GPS_I", ValueKind::NumberPoti, "WayBoard", "GPS_I", 100, 1, false},
    {86, "CB_GPS_D", ValueKind::NumberPoti, "WayBoard", "GPS_D", 100, 1, false},
    {87, "CB_GPS_P_Limit", ValueKind::NumberPoti, "WayBoard", "GPS_P_Limit", 50, 1, false},
    {88, "CB_GPS_I_Limit", ValueKind::NumberPoti, "WayBoard", "GPS_I_Limit", 50, 1, false},
    {89, "CB_GPS_D_Limit", ValueKind::NumberPoti, "WayBoard", "GPS_D_Limit", 50, 1, false},
    {90, "CB_GPS_Acc", ValueKind::NumberPoti, "WayBoard", "GPS_Acc", 0, 1, false},
    {91, "CB_GPS_MinSat", ValueKind::Number, "WayBoard", "GPS_MinSat", 6, 1, false},
    {92, "CB_StickThreshold", ValueKind::Number, "WayBoard", "GPS_StickThreshold", 8, 1, false},
    {93, "CBWindCorrection", ValueKind::NumberPoti, "WayBoard", "GPS_WindCorrection", 100, 1, false},
    {94, "CBSpeedCompensation", ValueKind::NumberPoti, "WayBoard", "GPS_AccCompensation", 42, 1, false},
    {95, "CBMaxFlyingRange", ValueKind::Number, "WayBoard", "MaxFlyingRange", 0, 10, false},
    {96, "CBGPSAngleLimit", ValueKind::NumberPoti, "WayBoard", "GPS_AngleLimit", 20, 1, false},
    {97, "CBGPS_PH_Login_time", ValueKind::Number, "WayBoard", "GPS_PH_Login_Time", 4, 1, false},
    {98, "CBDescendRange", ValueKind::Number, "WayBoard", "DescendRange", 0, 10, false},
    {99, "CBExternalControl", ValueKind::NumberPoti, "Stick", "ExternalControl", 0, 1, false},
    {100, "CBOrientation", ValueKind::Number, "Others", "Orientation", 0, 1, true},
    {101, "CBOrientationModeControl", ValueKind::List, "Others", "CarefreeControlchannel", 0, 1, false},
    {102, "CBMotorSafetySwitch", ValueKind::List, "Channels", "MotorSafetySwitchChannel", 0, 1, false},
    {103, "CBMotorSmooth", ValueKind::Number, "Gyro", "MotorSmooth", 1, 1, false},
    {104, "CBCH_Altitude", ValueKind::Number, "WayBoard", "CH_Altitude", 0, 1, false},
    {105, "CBFailsafeTime", ValueKind::Number, "Others", "FailsafeTime", 0, 1, false},
    {106, "CBMaxAltitude", ValueKind::NumberPoti, "Altitude", "MaxAltitude", 150, 1, false},
    {107, "CBFailsafeChannel", ValueKind::Number, "Others", "FailsafeChannel", 0, 1, false},
    {108, "CBServoFilterNick", ValueKind::Number, "Camera", "ServoNickFilter", 0, 1, false},
    {109, "CBServoFilterRoll", ValueKind::Number, "Camera", "ServoRollFilter", 0, 1, false},
    {110, "CBServo3OnValue", ValueKind::Number, "Camera", "Servo3OnValue", 100, 1, false},
    {111, "CBServo3OffValue", ValueKind::Number, "Camera", "Servo3OffValue", 0, 1, false},
    {112, "CBServo4OnValue", ValueKind::Number, "Camera", "Servo4OnValue", 100, 1, false},
    {113, "CBServo4OffValue", ValueKind::Number, "Camera", "Servo4OffValue", 0, 1, false},
    {114, "CBServoNickFailsafe", ValueKind::Number, "Camera", "ServoNickFailsafeValue", 0, 1, false},
    {115, "CBServoRollFailsafe", ValueKind::Number, "Camera", "ServoRollFailsafeValue", 0, 1, false},
    {116, "CBServo3Failsafe", ValueKind::Number, "Camera", "Servo3FailsafeValue", 0, 1, false},
    {117, "CBServo4Failsafe", ValueKind::Number, "Camera", "Servo4FailsafeValue", 0, 1, false},
    {118, "CBServo5Failsafe", ValueKind::Number, "Camera", "Servo5FailsafeValue", 0, 1, false},
    {119, "CBStartLandChannel", ValueKind::List, "Altitude", "StartLandChannel", 0, 1, false},
    {120, "CBLandingSpeed", ValueKind::Number, "Altitude", "LandingSpeed", 12, 1, false},
    {121, "CBCompassOffset", ValueKind::Number, "Others", "Compass-Offset", 0, 1, false},
    {122, "CBAutoLandingVoltage", ValueKind::Number, "Others", "AutoLandUnderVoltage", 0, 1, false},
    {123, "CBCHVoltage", ValueKind::Number, "Others", "CHUnderVoltage", 0, 1, false},
    {124, "CBAutoTriggerAltitude", ValueKind::NumberPoti, "Output", "Out1_AutoTriggerAltitude", 0, 1, false},
    {125, "CBSingleWPSpeed", ValueKind::NumberPoti, "WayBoard", "SingleWPSpeed", 50, 1, false},
    {126, "CBLandingPulse", ValueKind::Number, "Altitude", "LandingPulse", 240, 4, false},
    {127, "CBSingleWPControlChannel", ValueKind::List, "WayBoard", "SingleWPControlChannel", 0, 1, false},
    {128, "CBMenuKeyChannel", ValueKind::List, "WayBoard", "MenuKeyChannel", 0, 1, false},
    {129, "CBLensBoardModeChannel", ValueKind::List, "LensBoard", "ModeChannel", 0, 1, false},
    {130, "CBLensBoardZoomChannel", ValueKind::List, "LensBoard", "ZoomChannel", 0, 1, false},
    {131, "CBFailsafeAltitude", ValueKind::Number, "Others", "FailsafeAltitude", 0, 1, false},
    {132, "CBPivotBoardYawChannel", ValueKind::List, "PivotBoard", "YawChannel", 0, 1, false},
    {133, "CBPivotBoardOUT1", ValueKind::List, "PivotBoard", "OUT1", 0, 1, false},
    {134, "CBPivotBoardOUT2", ValueKind::List, "PivotBoard", "OUT2", 0, 1, false},
    {135, "CBExternalGPS", ValueKind::List, "WayBoard", "ExternalGPS_Channel", 0, 1, false},
    {136, "CBLaserAltitudeChannel", ValueKind::List, "Altitude", "LaserAltitudeChannel", 1, 1, false},
    {137, "CBLaserAltitudeParameter", ValueKind::NumberPoti, "Altitude", "LaserAltitudeParameter", 100, 1, false},
}};

// Index j is byte 2 + j, and FindParamByte again reads it by position. The first four rows are
// Number (Tag 0) and store item index + 1, so their defaults 1..4 select items 0..3. The eight
// NumberPoti rows (Tag 1) store the item index itself, so their defaults 5..12 select items 5..12.
const std::array<ParamByteRow, kChannelCount> ChannelTable = {{
    {2, "CBChannel1", ValueKind::Number, "Channels", "Nick", 1, 1, false},
    {3, "CBChannel2", ValueKind::Number, "Channels", "Roll", 2, 1, false},
    {4, "CBChannel3", ValueKind::Number, "Channels", "Gas", 3, 1, false},
    {5, "CBChannel4", ValueKind::Number, "Channels", "Gier", 4, 1, false},
    {6, "CBChannel5", ValueKind::NumberPoti, "Channels", "Poti_1", 5, 1, false},
    {7, "CBChannel6", ValueKind::NumberPoti, "Channels", "Poti_2", 6, 1, false},
    {8, "CBChannel7", ValueKind::NumberPoti, "Channels", "Poti_3", 7, 1, false},
    {9, "CBChannel8", ValueKind::NumberPoti, "Channels", "Poti_4", 8, 1, false},
    {10, "CBChannel9", ValueKind::NumberPoti, "Channels", "Poti_5", 9, 1, false},
    {11, "CBChannel10", ValueKind::NumberPoti, "Channels", "Poti_6", 10, 1, false},
    {12, "CBChannel11", ValueKind::NumberPoti, "Channels", "Poti_7", 11, 1, false},
    {13, "CBChannel12", ValueKind::NumberPoti, "Channels", "Poti_8", 12, 1, false},
}};

// These five bytes have their bits edited one by one but are saved as a single number per byte.
// Their control is empty because no single control shows the whole byte, and every default is 0.
// The rows are not in byte order (14, 165, 166, 163, 164); this works because FindParamByte
// searches them, and none of these bytes falls in either contiguous range.
const std::array<ParamByteRow, 5> FlagByteTable = {{
    {14, "", ValueKind::Number, "Setup", "GlobalConfig", 0, 1, false},
    {165, "", ValueKind::Number, "Setup", "GlobalConfig2", 0, 1, false},
    {166, "", ValueKind::Number, "Setup", "GlobalConfig3", 0, 1, false},
    {163, "", ValueKind::Number, "Loop", "Config", 0, 1, false},
    {164, "", ValueKind::Number, "Camera", "ServoInvert", 0, 1, false},
}};

// Grouped by byte in the order 14, 163, 164, 165, 166, with ascending bit positions 0..7 within
// each byte. Four bytes give eight bits each, and byte 164 gives only bits 0 to 2, hence 35 rows.
// Each byte field matches a FlagByteTable row, so in a file these bits travel inside that row's
// whole byte.
const std::array<FlagBit, 35> FlagBits = {{
    {14, 0, "CBAltitudeControl"},
    {14, 1, "ChkUseSwitchSetpoint"},
    {14, 2, "CBHeadingHold"},
    {14, 3, "CBCompass"},
    {14, 4, "CBOrientationFixed"},
    {14, 5, "CBGPS"},
    {14, 6, "CBFlyZoneLand"},
    {14, 7, "CBRotationrateLimiter"},
    {163, 0, "LoopUp"},
    {163, 1, "LoopDown"},
    {163, 2, "LoopLeft"},
    {163, 3, "LoopRight"},
    {163, 4, "ChkBlinkMotorActive"},
    {163, 5, "J16_Pegel"},
    {163, 6, "J17_Pegel"},
    {163, 7, "ChkBlinkMotorActive2"},
    {164, 0, "ChkServoNickInvert"},
    {164, 1, "ChkServoRollInvert"},
    {164, 2, "ChkServoNickReleative"},
    {165, 0, "RGHeightLimitation"},
    {165, 1, "ChkAcousticVario"},
    {165, 2, "CBFlyZoneRequired"},
    {165, 3, "RB_Ref_33"},
    {165, 4, "CBErrorBeepRCLostOff"},
    {165, 5, "CBShiftablePH"},
    {165, 6, "CBTeachableCF"},
    {165, 7, "CBIgnoreMagError"},
    {166, 0, "CBNoSD_NoStart"},
    {166, 1, "ChkGainAltitudeWP"},
    {166, 2, "CBVarioFailsafe"},
    {166, 3, "CBMotorSwitchMode"},
    {166, 4, "CBNoGPSFix"},
    {166, 5, "ChkOut1Automatic"},
    {166, 6, "ChkSpeakAll"},
    {166, 7, "ChkServoNickCompOFF"},
}};

// The two negative markers come first, followed by every byte of the three tables once, with byte
// 128 appearing twice. Its first entry carries the write-only section Channels, so its value is
// also written there, but only the WayBoard entry is read back. That gives 2 + 123 + 12 + 5 + 1 =
// 143 entries. Every entry names either a byte that FindParamByte finds or one of the two markers.
const std::array<FileKey, 143> ParamFileLayout = {{
    // Setup
    {kFileName, nullptr}, {kFileIniVersion, nullptr}, {14, nullptr}, {165, nullptr}, {166, nullptr},
    // Channels; the menu key is also written here, for older readers
    {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr},
    {6, nullptr}, {7, nullptr}, {8, nullptr}, {9, nullptr}, {10, nullptr}, {11, nullptr}, {12, nullptr}, {13, nullptr},
    {40, nullptr}, {102, nullptr}, {128, "Channels"},
    // Stick
    {24, nullptr}, {25, nullptr}, {26, nullptr}, {99, nullptr},
    // Altitude
    {17, nullptr}, {15, nullptr}, {18, nullptr}, {16, nullptr}, {20, nullptr}, {19, nullptr}, {21, nullptr},
    {22, nullptr}, {23, nullptr}, {106, nullptr}, {119, nullptr}, {120, nullptr}, {126, nullptr}, {136, nullptr},
    {137, nullptr},
    // Gyro
    {31, nullptr}, {32, nullptr}, {33, nullptr}, {34, nullptr}, {35, nullptr}, {70, nullptr}, {29, nullptr},
    {68, nullptr}, {69, nullptr}, {36, nullptr}, {41, nullptr}, {103, nullptr},
    // Others
    {27, nullptr}, {28, nullptr}, {30, nullptr}, {121, nullptr}, {37, nullptr}, {122, nullptr}, {123, nullptr},
    {38, nullptr}, {39, nullptr}, {100, nullptr}, {101, nullptr}, {105, nullptr}, {107, nullptr}, {131, nullptr},
    // User
    {42, nullptr}, {43, nullptr}, {44, nullptr}, {45, nullptr}, {71, nullptr}, {72, nullptr}, {73, nullptr},
    {74, nullptr},
    // Camera
    {46, nullptr}, {47, nullptr}, {48, nullptr}, {49, nullptr}, {108, nullptr}, {50, nullptr}, {51, nullptr},
    {52, nullptr}, {53, nullptr}, {109, nullptr}, {164, nullptr}, {54, nullptr}, {55, nullptr}, {56, nullptr},
    {57, nullptr}, {58, nullptr}, {59, nullptr}, {110, nullptr}, {111, nullptr}, {112, nullptr}, {113, nullptr},
    {114, nullptr}, {115, nullptr}, {116, nullptr}, {117, nullptr}, {118, nullptr},
    // LensBoard, PivotBoard
    {129, nullptr}, {130, nullptr},
    {133, nullptr}, {134, nullptr}, {132, nullptr},
    // Loop
    {163, nullptr}, {60, nullptr}, {61, nullptr}, {62, nullptr}, {66, nullptr}, {67, nullptr},
    // Coupling
    {63, nullptr}, {64, nullptr}, {65, nullptr},
    // Output
    {75, nullptr}, {76, nullptr}, {77, nullptr}, {78, nullptr}, {79, nullptr}, {80, nullptr}, {81, nullptr},
    {124, nullptr},
    // WayBoard
    {82, nullptr}, {83, nullptr}, {84, nullptr}, {85, nullptr}, {86, nullptr}, {87, nullptr}, {88, nullptr},
    {89, nullptr}, {90, nullptr}, {91, nullptr}, {92, nullptr}, {93, nullptr}, {94, nullptr}, {95, nullptr},
    {96, nullptr}, {97, nullptr}, {104, nullptr}, {125, nullptr}, {98, nullptr}, {127, nullptr}, {128, nullptr},
    {135, nullptr},
}};

// Looks up by position in the two contiguous tables and searches only the flag bytes, so at most
// five comparisons are needed beyond the range tests. Every other byte returns nullptr: 0, 1,
// 138..162, 167 and above, and the negative file markers kFileName and kFileIniVersion.
const ParamByteRow *FindParamByte(int byte)
{
    // Value range 15..137. For example, byte 17 gives ValueTable[2], a List row whose default 248
    // means poti 8 by the ValueKind rule.
    if (byte >= 15 && byte < 15 + kValueCount)
        return &ValueTable[std::size_t(byte - 15)];
    // Channel range 2..13; byte 5, for example, gives ChannelTable[3]. This range cannot overlap
    // the value range, so the order of the two tests does not matter.
    if (byte >= 2 && byte < 2 + kChannelCount)
        return &ChannelTable[std::size_t(byte - 2)];
    // Bytes 14 and 163..166 end up here. The returned pointer points into a static table and stays
    // valid for the program's life.
    for (const ParamByteRow &r : FlagByteTable)
        if (r.byte == byte)
            return &r;
    // Byte 150, for example, lies in no table and gives nullptr.
    return nullptr;
}

// Compares the name against each value control in turn, so only the 123 value controls can be
// found; channel and flag controls give -1. control must point to a NUL-terminated string, as
// std::strcmp requires.
int ValueIndex(const char *control)
{
    // The first matching row wins, and its byte is 15 + i; a result of 111 therefore means byte
    // 126.
    for (int i = 0; i < kValueCount; ++i)
        if (std::strcmp(ValueTable[std::size_t(i)].control, control) == 0)
            return i;
    // No value control has this name.
    return -1;
}

} // namespace settings
