#pragma once
// The module editor's pictures, drawn by our own code: the sliders' bevel and the page's
// shadow strip. Controls that load them call this first; it registers them once.
void registerModuleEditorImages();
