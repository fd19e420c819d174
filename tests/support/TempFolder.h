#pragma once
// The tests' own folders go into the temporary folder the run was given ($TMPDIR), else the
// system's (/tmp), so that a run pointed at a folder of its own can see what it left there.
#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace klom::test {

// The temporary folder: $TMPDIR when it names one by its full path, else /tmp.
inline std::string TempFolder()
{
    const char* temp = std::getenv("TMPDIR");
    return temp && temp[0] == '/' ? temp : "/tmp";
}

// Makes a new folder klom-NAME-XXXXXX (mode 0700) in the temporary folder; gives its path, or
// an empty string when it cannot be made.
inline std::string MakeTempFolder(const std::string& name)
{
    std::string pattern = TempFolder() + "/klom-" + name + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace klom::test
