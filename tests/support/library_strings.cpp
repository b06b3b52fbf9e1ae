// The string code of every test program compiled as the libraries compile it.
//
// Under C++20 the standard library leaves std::string to be compiled in every
// file that uses it (no copy of its members is taken from the shared library),
// and the linker keeps the first copy of each member it meets. The test files
// of the CI trees are compiled unoptimised (PELTRIX_LEAN_BUILD) and come first,
// so the libraries' own string work (writing a workbook's XML, parsing an
// export) would run the unoptimised copies: a fifth of some test programs'
// time. This file, optimised as the libraries are and linked before the test
// files, makes its copies the ones kept: the libraries run as in the programs.
#include <string>

template class std::basic_string<char>;
