// The program on Windows. Windows hands the arguments over in UTF-16; the
// program works on bytes, so each argument becomes its UTF-8 form here, once,
// and the file host turns names back into UTF-16 for the calls that take them.
#include "host/host.h"
#include "host/utf16.h"

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        std::u16string wide;
        for (const wchar_t* p = argv[i]; *p != L'\0'; ++p) wide += static_cast<char16_t>(*p);
        arguments.push_back(utf8_from_utf16(wide));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return vorn_main(static_cast<int>(arguments.size()), pointers.data());
}
