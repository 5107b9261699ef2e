/*
 * Wraps a MuPDF device in a set of forwarding callbacks and measures each image on its way
 * through. The library calls the wrapper as it would the real device; a callback finds the
 * wrapper's own fields from the device pointer and repeats the call on the target. The three image
 * callbacks ask Skip first, which compares the declared size with the cap, so an image over it is
 * turned away before the target sees it. Clips, masks, groups and tiles reach the target in the
 * order they came, which keeps its nesting equal to the caller's.
 */
#include "extract/ImageCapDevice.h"

namespace extract {
namespace {

// `super` has to stay the first member: the library only knows the fz_device, and the casts below
// rely on both starting at the same address. `target` is held without taking a reference, so it
// must stay alive for as long as calls come through this device.
struct ImageCapDevice {
    fz_device super;
    fz_device* target;
    int64_t maxPixels;
};

fz_device* Target(fz_device* device)
{
    return reinterpret_cast<ImageCapDevice*>(device)->target;
}

// True (and said in the library's warnings) when the image is over the cap.
bool Skip(fz_context* ctx, fz_device* device, const fz_image* image)
{
    auto* self = reinterpret_cast<ImageCapDevice*>(device);
    // Multiplied in 64 bits, since 65536 x 65536 overflows an int. An image exactly at the cap is
    // drawn: with maxPixels at 1000000, 1000 x 1000 passes and 1001 x 1000 is skipped.
    if (static_cast<int64_t>(image->w) * image->h <= self->maxPixels)
        return false;
    fz_warn(ctx, "image of %d x %d pixels not drawn: too large", image->w, image->h);
    return true;
}

// Only closing is passed down. NewImageCapDevice sets no drop callback, so dropping this device
// leaves the target's reference with the caller.
void CloseDevice(fz_context* ctx, fz_device* device)
{
    fz_close_device(ctx, Target(device));
}

void FillPath(fz_context* ctx, fz_device* device, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params)
{
    fz_fill_path(ctx, Target(device), path, evenOdd, ctm, colorspace, color, alpha, params);
}

void StrokePath(fz_context* ctx, fz_device* device, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params)
{
    fz_stroke_path(ctx, Target(device), path, stroke, ctm, colorspace, color, alpha, params);
}

// Opens a clip level on the target, as the other clip calls do. Each must arrive there exactly
// once, or a later PopClip would close the wrong level.
void ClipPath(fz_context* ctx, fz_device* device, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, Target(device), path, evenOdd, ctm, scissor);
}

void ClipStrokePath(fz_context* ctx, fz_device* device, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, Target(device), path, stroke, ctm, scissor);
}

void FillText(fz_context* ctx, fz_device* device, const fz_text* text, fz_matrix ctm, fz_colorspace* colorspace,
              const float* color, float alpha, fz_color_params params)
{
    fz_fill_text(ctx, Target(device), text, ctm, colorspace, color, alpha, params);
}

void StrokeText(fz_context* ctx, fz_device* device, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params)
{
    fz_stroke_text(ctx, Target(device), text, stroke, ctm, colorspace, color, alpha, params);
}

void ClipText(fz_context* ctx, fz_device* device, const fz_text* text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, Target(device), text, ctm, scissor);
}

void ClipStrokeText(fz_context* ctx, fz_device* device, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, Target(device), text, stroke, ctm, scissor);
}

void IgnoreText(fz_context* ctx, fz_device* device, const fz_text* text, fz_matrix ctm)
{
    fz_ignore_text(ctx, Target(device), text, ctm);
}

void FillShade(fz_context* ctx, fz_device* device, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    fz_fill_shade(ctx, Target(device), shade, ctm, alpha, params);
}

// A fill opens no level, so a skipped image needs nothing in its place, unlike in ClipImageMask.
void FillImage(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params)
{
    if (!Skip(ctx, device, image))
        fz_fill_image(ctx, Target(device), image, ctm, alpha, params);
}

void FillImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, fz_colorspace* colorspace,
                   const float* color, float alpha, fz_color_params params)
{
    if (!Skip(ctx, device, image))
        fz_fill_image_mask(ctx, Target(device), image, ctm, colorspace, color, alpha, params);
}

// A skipped mask still opens a clip (to nothing), so that the later pop
// closes it and not an earlier one.
void ClipImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, fz_rect scissor)
{
    if (!Skip(ctx, device, image)) {
        fz_clip_image_mask(ctx, Target(device), image, ctm, scissor);
        return;
    }
    // Created before the fz_try: if this throws, there is nothing to drop yet. A path without
    // segments encloses no area, so what is drawn up to the matching pop is clipped away.
    fz_path* nothing = fz_new_path(ctx);
    fz_try(ctx)
        fz_clip_path(ctx, Target(device), nothing, 0, ctm, scissor);
    // The path is dropped whether the clip was opened or threw; the rethrow then lets the caller
    // know that no level was opened.
    fz_always(ctx)
        fz_drop_path(ctx, nothing);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void PopClip(fz_context* ctx, fz_device* device)
{
    fz_pop_clip(ctx, Target(device));
}

void BeginMask(fz_context* ctx, fz_device* device, fz_rect area, int luminosity, fz_colorspace* colorspace,
               const float* backdrop, fz_color_params params)
{
    fz_begin_mask(ctx, Target(device), area, luminosity, colorspace, backdrop, params);
}

// Ends the drawing of the mask, not its effect: the finished mask acts as a clip until a PopClip.
void EndMask(fz_context* ctx, fz_device* device)
{
    fz_end_mask(ctx, Target(device));
}

void BeginGroup(fz_context* ctx, fz_device* device, fz_rect area, fz_colorspace* colorspace, int isolated,
                int knockout, int blendMode, float alpha)
{
    fz_begin_group(ctx, Target(device), area, colorspace, isolated, knockout, blendMode, alpha);
}

void EndGroup(fz_context* ctx, fz_device* device)
{
    fz_end_group(ctx, Target(device));
}

// The result has to go back to the caller: non-zero says the target already holds the tile for
// this `id`, so its content need not be run again.
int BeginTile(fz_context* ctx, fz_device* device, fz_rect area, fz_rect view, float xStep, float yStep,
              fz_matrix ctm, int id)
{
    return fz_begin_tile_id(ctx, Target(device), area, view, xStep, yStep, ctm, id);
}

void EndTile(fz_context* ctx, fz_device* device)
{
    fz_end_tile(ctx, Target(device));
}

// Goes to the target alone; the flags copied into this device at creation do not follow.
void RenderFlags(fz_context* ctx, fz_device* device, int set, int clear)
{
    fz_render_flags(ctx, Target(device), set, clear);
}

void SetDefaultColorspaces(fz_context* ctx, fz_device* device, fz_default_colorspaces* colorspaces)
{
    fz_set_default_colorspaces(ctx, Target(device), colorspaces);
}

void BeginLayer(fz_context* ctx, fz_device* device, const char* name)
{
    fz_begin_layer(ctx, Target(device), name);
}

void EndLayer(fz_context* ctx, fz_device* device)
{
    fz_end_layer(ctx, Target(device));
}

}  // namespace

fz_device* NewImageCapDevice(fz_context* ctx, fz_device* target, int64_t maxPixels)
{
    // Throws when out of memory, before anything needs undoing. The struct comes zeroed, so
    // callbacks not set below stay null.
    auto* self = fz_new_derived_device(ctx, ImageCapDevice);
    self->target = target;
    self->maxPixels = maxPixels;
    fz_device& d = self->super;
    // The library skips a device call whose pointer is null, so a new forwarder has no effect
    // until it is entered here.
    d.close_device = CloseDevice;
    d.fill_path = FillPath;
    d.stroke_path = StrokePath;
    d.clip_path = ClipPath;
    d.clip_stroke_path = ClipStrokePath;
    d.fill_text = FillText;
    d.stroke_text = StrokeText;
    d.clip_text = ClipText;
    d.clip_stroke_text = ClipStrokeText;
    d.ignore_text = IgnoreText;
    d.fill_shade = FillShade;
    d.fill_image = FillImage;
    d.fill_image_mask = FillImageMask;
    d.clip_image_mask = ClipImageMask;
    d.pop_clip = PopClip;
    d.begin_mask = BeginMask;
    d.end_mask = EndMask;
    d.begin_group = BeginGroup;
    d.end_group = EndGroup;
    d.begin_tile = BeginTile;
    d.end_tile = EndTile;
    d.render_flags = RenderFlags;
    d.set_default_colorspaces = SetDefaultColorspaces;
    d.begin_layer = BeginLayer;
    d.end_layer = EndLayer;
    // Callers read hints and flags from the device they were handed, which is this one. They are
    // copied once: a hint enabled on the target later is not seen here.
    d.hints = target->hints;
    d.flags = target->flags;
    return &self->super;
}

}  // namespace extract
