#pragma once

// URIDs as an LV2 host hands them out: one table for the whole process, behind the map and unmap
// features. Shared by our plain LV2 hosts (the lilv ones and the UI host).
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <string>

namespace uridtable
{
// A deque keeps every URI where it is, so that what unmap hands out stays valid.
inline std::deque<std::string>& uris()
{
    static std::deque<std::string> table;
    return table;
}

inline std::map<std::string, LV2_URID>& ids()
{
    static std::map<std::string, LV2_URID> table;
    return table;
}

inline LV2_URID map (LV2_URID_Map_Handle, const char* uri)
{
    auto& known = ids();
    if (const auto found = known.find (uri); found != known.end())
        return found->second;
    uris().emplace_back (uri);
    return known[uri] = (LV2_URID) uris().size();
}

inline const char* unmap (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    return urid >= 1 && urid <= uris().size() ? uris()[urid - 1].c_str() : nullptr;
}

inline LV2_URID_Map mapFeatureData{ nullptr, map };
inline LV2_URID_Unmap unmapFeatureData{ nullptr, unmap };
} // namespace uridtable
