#pragma once
// Work over many independent items (analyses, elements, sheets) on several threads: the
// platform's one way (sheet/side_by_side.h), by the name the steps use.
#include "sheet/side_by_side.h"

namespace peltrix {

using sheet::sideBySide;

}  // namespace peltrix
