// rgraphics - what raylib keeps on the GPU, loaded and unloaded apart from the window
//
// rlgl's default texture, shader and batch buffers, the viewport, and the default font with the
// shapes' texture: InitWindow loads them once the window is open, CloseWindow unloads them. A
// browser can take a page's WebGL context away and give it back empty (a GPU reset, a phone
// reclaiming the GPU from a tab in the background); then they are unloaded and loaded again,
// between two frames. What the program loaded on the GPU itself is its own to load again.

#ifndef RGRAPHICS_H
#define RGRAPHICS_H

#if defined(__cplusplus)
extern "C" {
#endif

void LoadGraphics(void);
void UnloadGraphics(void);

#if defined(__cplusplus)
}
#endif

#endif // RGRAPHICS_H
