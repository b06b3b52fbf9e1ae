// The structure check an .xls file passes before the BIFF reader sees it.
#pragma once

#include <string>
#include <string_view>

namespace peltrix::sheet::io {

// "" when the bytes are a sound compound file whose workbook stream is a
// sound BIFF5/BIFF8 record sequence (header, sector tables and chains within
// the file and free of circles, directory entries, every record within the
// stream, sheet records pointing at sheet headers); else the reason, as a
// message would give it ("the file is damaged (the directory chain runs in a
// circle)").
std::string xlsProblem(std::string_view bytes);

}  // namespace peltrix::sheet::io
