#pragma once

// Every place in the product that opens a file, to read it or to write it:
// the source file and the function that holds the open. Two checks read this
// one table: scripts/check_file_openers.py fails when product code opens a
// file at a place the table does not name (or the table names a place that
// opens none), and the read fault table (tests/files) runs every reader named
// here against every way a read can fail or a file can look.
//
// One row a line, as {"file", "function", Opens::..., "reader"} and the
// number of opens there when more than one: the check reads each such line.

namespace fileopeners {

enum class Opens {
    Read,      // reads a file the user, another program or an earlier run left
    ReadWrite, // reads a file to write it back changed
    Write,     // writes a file whole (the save fault tests run these)
    Scratch,   // a file of its own in a scratch folder, read back by itself
    Decoder,   // decodes bytes already read; opens no file itself
    QtLoads,   // hands one of the program's own files to a Qt loader
    Library,   // loads a library: one beside the program, or the system's
    Runs,      // runs a program: one beside the program, or the system's
};

struct FileOpener {
    const char *file;
    const char *function;
    Opens opens;
    // Read and ReadWrite: the read fault table's entry that runs the place;
    // others: what the place is.
    const char *reader;
    // The opens the place makes (a second one unlisted fails the check).
    int count = 1;
};

inline constexpr FileOpener kFileOpeners[] = {
    // platform/: the opens everything else goes through.
    {"platform/RegularFile.cpp", "OpenRegularFile", Opens::Read, "whole file", 2},
    {"platform/RegularFile.cpp", "ReadFileWhole", Opens::Read, "whole file"},
    {"platform/RegularFile.cpp", "ReadTextFileWhole", Opens::Read, "whole file"},
    {"platform/IniFile.cpp", "TIniFile::TIniFile", Opens::ReadWrite, "INI file"},
    {"platform/IniFile.cpp", "TIniFile::openToRead", Opens::ReadWrite, "INI file, some sections"},
    {"platform/IniFile.cpp", "TIniFile::UpdateFile", Opens::Write, "the INI writer"},
    {"platform/FileSave.cpp", "FileSave::Open", Opens::Write, "every save"},
    {"platform/FileSave.cpp", "SaveFileWhole", Opens::Write, "every save"},
    {"platform/FileSave.cpp", "SaveNewFile", Opens::Write, "a save that makes a new file"},
    {"platform/FileSave.cpp", "syncFolder", Opens::Write, "the folder of a save, synced"},
    {"platform/FileSave.cpp", "ReplaceFileWith", Opens::Write, "a file written elsewhere, copied beside its target", 2},
    {"platform/FileSave.cpp", "takeAttributes", Opens::Write, "the old file of a save, its attributes kept"},
    {"platform/FileSave.cpp", "removeLeftNewFiles", Opens::Write, "a new file a killed save left beside its target, locked to be removed"},
    {"platform/SettingsFormat.cpp", "parse", Opens::Scratch, "the settings text, handed to Qt's INI reader", 2},
    {"platform/SettingsFormat.cpp", "writeSettings", Opens::Scratch, "the settings text, made by Qt's INI writer", 2},
    {"platform/SettingsFormat.cpp", "whyNotWritable", Opens::ReadWrite, "settings"},
    {"platform/SettingsFormat.cpp", "probeReason", Opens::Write, "a probe beside the settings file"},
    {"platform/SettingsFormat.cpp", "UserSettingsFile", Opens::Scratch, "settings of a name no file has, for their folder"},
    {"platform/SettingsFormat.cpp", "OpenUserSettings", Opens::ReadWrite, "settings"},
    {"platform/SettingsFormat.cpp", "OpenSettingsFile", Opens::ReadWrite, "settings", 3},
    {"platform/widgets/FormStorage.cpp", "openStore", Opens::ReadWrite, "settings"},
    {"platform/widgets/ProgramControl.cpp", "Relaunch", Opens::Runs, "the program itself, started again"},
    {"platform/widgets/StandardIcons.cpp", "PicturesIconEngine::icon", Opens::QtLoads, "the program's own icon pictures"},

    // common/
    {"common/translation/LanguageText.cpp", "ReadLanguageFile", Opens::Read, "language file"},
    {"common/translation/MultiLang.cpp", "TMultiLang::OpenFiles", Opens::Write, "an empty language file, made"},
    {"common/translation/MultiLang.cpp", "TMultiLang::~TMultiLang", Opens::Write, "the log of untranslated texts"},
    {"common/translation/LanguageFiles.cpp", "FillLanguageList", Opens::Read, "whole file"},
    {"common/mappicture/MapPicture.cpp", "LoadPictureFile", Opens::Read, "map picture"},
    {"common/mappicture/MapPicture.cpp", "DecodePicture", Opens::Decoder, "a picture's bytes"},
    {"common/mappicture/MapPicture.cpp", "EncodeJpeg", Opens::Decoder, "a picture's bytes"},

    // The libraries.
    {"darav/TileFetcher.cpp", "StoredTileSourceSettings", Opens::ReadWrite, "settings"},
    {"darav/TileFetcher.cpp", "TileFetcher::TileFetcher", Opens::QtLoads, "the tile cache, kept by Qt's disk cache"},
    {"darav/TileImage.cpp", "DecodeTile", Opens::Decoder, "a tile's bytes"},
    {"rudovo/PackedMap.cpp", "ReadPackedMapFile", Opens::Read, "packed map"},
    {"rudovo/PackedMap.cpp", "writeFile", Opens::Write, "a packed map's pictures"},
    {"rudovo/ZipCalls.cpp", "load", Opens::Library, "the system's libzip"},
    {"routedesk/model/StoredLogin.cpp", "settings", Opens::ReadWrite, "settings"},
    {"routedesk/windows/UMain.cpp", "TFRoutedesk::HttpPostFile", Opens::Read, "whole file"},
    {"routedesk/windows/UMain.cpp", "TFRoutedesk::downloadArrived", Opens::Write, "a downloaded mission"},
    {"view3d/FormPlacement.cpp", "ReadWhole", Opens::ReadWrite, "3D window placement"},
    {"view3d/FormPlacement.cpp", "WritePlacement", Opens::Write, "the 3D window's placement"},

    // link
    {"app/link/flash/HexFile.cpp", "ReadHexFile", Opens::Read, "firmware"},
    {"app/link/flash/Bootloader.cpp", "Bootloader::ReadFlashToFile", Opens::Write, "a flash image read from a board"},
    {"app/link/flash/IspCommand.cpp", "ReadIspSettings", Opens::Read, "ISP settings"},
    {"app/link/flash/IspCommand.cpp", "sameBytes", Opens::Read, "whole file", 2},
    {"app/link/flash/IspCommand.cpp", "PlaceIspCopy", Opens::Write, "a copy of the firmware for the programmer"},
    {"app/link/flash/LensBoardData.cpp", "ReadLensBoardFile", Opens::Read, "Lens-Board data"},
    {"app/link/windows/FirstShowSequence.cpp", "FirstShowSequence::acceptTermsOfUse", Opens::Read, "whole file"},
    {"app/link/windows/UMainIsp.cpp", "TFMain::RunConsoleTool", Opens::Runs, "the programmer's console tool"},
    {"app/link/windows/UUpdate.cpp", "ReadLines", Opens::Read, "whole file"},
    {"app/link/windows/UUpdate.cpp", "TFUpdate::keepDocument", Opens::Read, "whole file"},
    {"app/link/windows/UUpdate.cpp", "TFUpdate::openReceiveFile", Opens::Write, "a download"},

    // hub
    {"app/hub/model/LiveData.cpp", "LoadLabelFile", Opens::Read, "label cache"},
    {"app/hub/model/LiveData.cpp", "SaveLabelFile", Opens::Write, "the label cache"},
    {"app/hub/model/ScopeFiles.cpp", "ReadScopeCsvFile", Opens::Read, "scope CSV"},
    {"app/hub/model/ScopeFiles.cpp", "SaveScopeCsvFile", Opens::Write, "the scope's CSV"},
    {"app/hub/windows/USerChannel.cpp", "TFSerChannel::Calibrate1Click", Opens::Runs, "the system's joystick calibration"},
    {"app/hub/sound/QtSoundPlayer.cpp", "QtSoundPlayer::Play", Opens::QtLoads, "the program's own sounds"},
    {"app/hub/model/ProgramModules.cpp", "ModuleEntry", Opens::Library, "a module beside the program", 2},
    {"app/hub/view3d/View3DBinding.cpp", "loadBesideProgram", Opens::Library, "the 3D view's library"},

    // settings
    {"app/settings/model/ParamFiles.cpp", "ParamEditorModel::LoadParamFile", Opens::Read, "parameters"},
    {"app/settings/model/ParamFiles.cpp", "ParamEditorModel::SaveParamFile", Opens::ReadWrite, "parameters"},
    {"app/settings/model/ParamFiles.cpp", "ParamEditorModel::LoadMixerFile", Opens::Read, "mixer"},
    {"app/settings/model/ParamFiles.cpp", "ParamEditorModel::SaveMixerFile", Opens::ReadWrite, "mixer"},
    {"app/settings/model/ParamFiles.cpp", "ParamEditorModel::ShowMixerPicture", Opens::Read, "whole file"},
    {"app/settings/model/WBParamRecords.cpp", "ReadWBParameterNames", Opens::Read, "WayBoard parameter names"},

    // navigation
    {"app/navigation/model/RawLog.cpp", "PlayRawLog", Opens::Read, "raw log playback"},
    {"app/navigation/model/RawLog.cpp", "RawLog::Open", Opens::Write, "the raw log"},
    {"app/navigation/model/GpxWriter.cpp", "GpxWriter::CreateFile", Opens::Write, "the GPX log"},
    {"app/navigation/model/MapLibraryBinding.cpp", "MapLibraryBinding::LoadMapLibrary", Opens::Library, "the map library"},
    {"app/navigation/mapsources/UtilityLibrary.cpp", "UtilityLibrary::Load", Opens::Library, "the utility library"},
    {"app/navigation/routedesk/RoutedeskBinding.cpp", "RoutedeskBinding::LoadRoutedeskLibrary", Opens::Library, "the Routedesk library"},
    {"app/navigation/windows/NavPicture.cpp", "TNavPicture::GeoTagPicture", Opens::Write, "a map picture with its corners"},

    // missions
    {"app/missions/model/MissionFiles.cpp", "ReadWpl", Opens::Read, "mission"},
    {"app/missions/model/MissionFiles.cpp", "WriteWpl", Opens::Write, "a mission"},
    {"app/missions/model/MissionFiles.cpp", "WriteCsv", Opens::Write, "a mission as CSV"},
    {"app/missions/model/CameraFootprint.cpp", "ReadCameraList", Opens::Read, "camera list"},
    {"app/missions/model/FtpBrowserClient.cpp", "FtpBrowserClient::transfer", Opens::Read, "whole file", 2},
    {"app/missions/windows/FtpBrowserPanel.cpp", "TFFTPServer::ParseListing", Opens::Read, "whole file"},
    {"app/missions/windows/FtpEditWindow.cpp", "TFFTPServer::EditTextFile", Opens::Read, "whole file"},
    {"app/missions/windows/FtpEditWindow.cpp", "TFFTPServer::EditWindowCloseQuery", Opens::Write, "a card file edited"},
};

} // namespace fileopeners
