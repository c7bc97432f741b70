/*
 * Keeps a list of clean-up functions and runs them in order of registration.
 */
#include "engine/render/GlContext.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<GlContext::Release>& Releases()
{
    // Made on first use, so registering works even during static initialisation.
    static std::vector<GlContext::Release> releases;
    return releases;
}
}  // namespace

void GlContext::OnClosing(Release release)
{
    std::vector<Release>& releases = Releases();
    // Null is ignored.
    if (release && std::find(releases.begin(), releases.end(), release) == releases.end())
        releases.push_back(release);
}

void GlContext::Closing()
{
    // Index loop: a release may register another.
    std::vector<Release>& releases = Releases();
    // Entries stay listed for the next closing.
    for (size_t i = 0; i < releases.size(); ++i)
        releases[i]();
}
