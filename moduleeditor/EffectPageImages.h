#pragma once
// The effect page's pictures, drawn by our own code: the shadow the panel casts up onto the
// tabs behind the selected one. Registered once.
void registerEffectPageImages();
