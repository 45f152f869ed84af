/*
 * Keeps the drawn frames of a picture in a small cache shared by every copy of a FramedPicture.
 * frameAt looks a frame up by its index and the scale it is drawn at. On a miss it asks the
 * Drawer, and once framesKept entries are held it drops the least recently used one. drawFrame
 * works out that scale from the destination and the context's physical pixel scale, and lays the
 * image one pixel to one device pixel. While any ScopedLiveResize exists, drawFrame stretches a
 * frame kept at another scale instead of drawing a new one. The cache and the resize count are
 * touched without locks.
 */
#include "FramedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The state every copy of a picture shares: its size, its drawer and the frames drawn so far.
struct FramedPicture::Source
{
    // One drawn image, found by its frame and its rounded scales, and stamped with the use count
    // at its last hit.
    struct Kept
    {
        int frame;
        int scaleXKey;
        int scaleYKey;
        juce::Image image;
        // The smallest stamp marks the entry used longest ago, which is the one frameAt drops.
        std::uint64_t lastUse;
    };

    int width;
    int frameHeight;
    int numFrames;
    size_t framesKept;
    Drawer drawer;
    std::vector<Kept> kept;
    // Counts calls to frameAt, so every stamp is larger than all earlier ones.
    std::uint64_t uses = 0;

    Kept* find (int frame, float scaleX, float scaleY);
};

namespace
{
// Live resizes under way; pictures belong to the message thread.
int liveResizes = 0;

// Scales that differ by less than this, as the same transform reached by other sums may, draw
// the same pixels.
int keyFor (float scale)
{
    // Worked: 1.5 gives 6144, and 1.50001 gives 6144.04, which rounds to the same key. Scales one
    // step of 1/4096 apart get different keys.
    return juce::roundToInt (scale * 4096.0f);
}
} // namespace

FramedPicture::Source::Kept* FramedPicture::Source::find (int frame, float scaleX, float scaleY)
{
    const auto xKey = keyFor (scaleX);
    const auto yKey = keyFor (scaleY);
    // A plain linear search, since at most framesKept entries are held.
    const auto found = std::find_if (
        kept.begin(),
        kept.end(),
        [&] (const Kept& entry) { return entry.frame == frame && entry.scaleXKey == xKey && entry.scaleYKey == yKey; });
    return found != kept.end() ? &*found : nullptr;
}

FramedPicture::FramedPicture (int width, int frameHeight, int numFrames, int framesKept, Drawer drawer)
    : source (std::make_shared<Source> (
          Source{ width, frameHeight, numFrames, (size_t) juce::jmax (1, framesKept), std::move (drawer), {} }))
{
}

int FramedPicture::getWidth() const
{
    // A default-constructed picture has no source and reports zero sizes.
    return source != nullptr ? source->width : 0;
}

int FramedPicture::getFrameHeight() const
{
    return source != nullptr ? source->frameHeight : 0;
}

int FramedPicture::getNumFrames() const
{
    return source != nullptr ? source->numFrames : 0;
}

juce::Image FramedPicture::frameAt (int frame, float scaleX, float scaleY) const
{
    // A frame out of range is never passed to the drawer.
    if (source == nullptr || frame < 0 || frame >= source->numFrames)
        return {};

    // The count is raised before the lookup, so a hit and a new entry both get a fresh stamp.
    ++source->uses;
    if (auto* entry = source->find (frame, scaleX, scaleY))
    {
        entry->lastUse = source->uses;
        return entry->image;
    }

    auto image = source->drawer (frame, scaleX, scaleY);
    auto& kept = source->kept;
    // The oldest entry is dropped before the new one is added. Worked: with framesKept 4, a fifth
    // new frame or scale removes the entry with the smallest lastUse.
    if (kept.size() >= source->framesKept)
    {
        const auto oldest = std::min_element (
            kept.begin(), kept.end(), [] (const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        kept.erase (oldest);
    }
    kept.push_back ({ frame, keyFor (scaleX), keyFor (scaleY), image, source->uses });
    return image;
}

FramedPicture::ScopedLiveResize::ScopedLiveResize()
{
    // A counter rather than a flag, so nested or overlapping resizes keep stretching until the
    // last one ends.
    ++liveResizes;
}

FramedPicture::ScopedLiveResize::~ScopedLiveResize()
{
    --liveResizes;
}

void FramedPicture::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const
{
    // Guards the divisions below against a zero-sized picture.
    if (source == nullptr || destination.isEmpty() || source->width <= 0 || source->frameHeight <= 0)
        return;

    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Worked: a 132-pixel picture drawn 264 logical pixels wide at a physical pixel scale of 2
    // gives scaleX = 2 × 264 / 132 = 4.
    const auto scaleX = pixelScale * (float) destination.getWidth() / (float) source->width;
    const auto scaleY = pixelScale * (float) destination.getHeight() / (float) source->frameHeight;

    // Stretches only when the exact scale is not yet cached. A frame already drawn at this scale
    // is still shown sharp.
    if (liveResizes > 0 && source->find (frame, scaleX, scaleY) == nullptr)
    {
        if (const auto stretched = keptAtAnotherScale (frame); stretched.isValid())
        {
            // The stretched copy's use stamp is left unchanged, and nothing new is drawn or
            // cached.
            g.drawImage (stretched, destination.toFloat());
            return;
        }
    }

    const auto image = frameAt (frame, scaleX, scaleY);
    if (!image.isValid())
        return;

    // One image pixel to one device pixel: the context draws that as a copy onto the nearest
    // whole pixels, with no resampling to soften it.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Scaling by 1 / pixelScale turns the image's device pixels back into logical ones, and the
    // translation puts its corner on the destination's corner.
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (1.0f / pixelScale)
                                .translated ((float) destination.getX(), (float) destination.getY()));
}

juce::Image FramedPicture::keptAtAnotherScale (int frame) const
{
    // Takes the entry of this frame with the highest stamp. drawFrame has already checked that
    // source exists.
    const Source::Kept* latest = nullptr;
    for (const auto& entry : source->kept)
        if (entry.frame == frame && (latest == nullptr || entry.lastUse > latest->lastUse))
            latest = &entry;
    return latest != nullptr ? latest->image : juce::Image();
}

FramedPicture paintedPicture (artwork::Picture picture)
{
    const auto layout = artwork::layoutOf (picture);
    // Strips keep 16 frames, two-frame pictures keep 4, and any other picture keeps 1.
    const auto framesKept = layout.frames == artwork::stripFrames ? 16 : layout.frames == 2 ? 4 : 1;
    // The drawer holds the picture by value, so it stays valid however long the FramedPicture
    // lives.
    return { layout.width, layout.height, layout.frames, framesKept, [picture] (int frame, float scaleX, float scaleY) {
                return artwork::drawFrame (picture, frame, scaleX, scaleY);
            } };
}
