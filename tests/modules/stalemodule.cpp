// A module as an older build of the program left it: the entry point the
// program asks for, with the identity of another build (MODULE_ID), or with
// none at all, as modules had before they carried one. Each load adds one
// to the environment variable DIRADI_<NAME>_LOADS (NAME: MODULE_NAME), and
// each reading of its identity one to DIRADI_<NAME>_IDENTITY_READS, so a
// test sees how often the program loaded it and how often it looked at it
// (a load made while another thread holds the module already loaded runs no
// constructor; every look at its identity is counted).
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {
void Count(const char* pName)
{
    const char* pOld = std::getenv(pName);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", (pOld ? std::atoi(pOld) : 0) + 1);
    setenv(pName, buf, 1);
}

struct stLoadCounter
{
    stLoadCounter() { Count("DIRADI_" MODULE_NAME "_LOADS"); }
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
    Count("DIRADI_" MODULE_NAME "_IDENTITY_READS");
    return MODULE_ID;
}
#endif
}
