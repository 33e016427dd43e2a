// The inventory of the small tree: one place listed, one listed that opens nothing.
inline constexpr FileOpener kFileOpeners[] = {
    {"app/missions/model/Reader.cpp", "ReadListed", Opens::Read, "whole file"},
    {"app/missions/model/Reader.cpp", "Gone", Opens::Read, "whole file"},
};
