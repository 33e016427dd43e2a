// The inventory of the small tree: two places listed, one with a single open
// of its two, and one listed that opens nothing.
inline constexpr FileOpener kFileOpeners[] = {
    {"app/missions/model/Reader.cpp", "ReadListed", Opens::Read, "whole file"},
    {"app/missions/model/Reader.cpp", "Gone", Opens::Read, "whole file"},
    {"app/missions/model/Kinds.cpp", "ReadTwice", Opens::Read, "whole file"},
};
