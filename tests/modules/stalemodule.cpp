// A module as an older build of the program left it: the entry point the
// program asks for, with the identity of another build (MODULE_ID), or with
// none at all, as modules had before they carried one. Each load adds one
// to the environment variable DIRADI_<NAME>_LOADS (NAME: MODULE_NAME), so a
// test sees how often the program loaded it.
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {
struct stLoadCounter
{
    stLoadCounter()
    {
        const char* pName = "DIRADI_" MODULE_NAME "_LOADS";
        const char* pOld = std::getenv(pName);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", (pOld ? std::atoi(pOld) : 0) + 1);
        setenv(pName, buf, 1);
    }
} g_Counter;
} // namespace

extern "C" {
Q_DECL_EXPORT const void* diradi_vision_api()
{
    return nullptr;
}

#ifdef MODULE_ID
Q_DECL_EXPORT const char* diradi_module_build_id()
{
    return MODULE_ID;
}
#endif
}
