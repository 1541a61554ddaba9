// The values a canvas of the library needs before it is drawn in a frame: its display prepared,
// the engine's current projection and model-view matrices (and their product) as its shader
// matrices, and the size of the view window it is shown in.
#ifndef PELORIN_CLASSES_CANVASFRAME_H
#define PELORIN_CLASSES_CANVASFRAME_H

#include "GL/matrix.h"
#include "kestrum/kestrum.h"
#include "mat4.h"

namespace canvas_frame {

inline void PrepareCanvasFrame(CanvasHandle canvas, float width, float height) {
    ZPD_CanvasDisplayPrepare(canvas);
    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 product;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    kmMat4Multiply(&product, &projection, &modelView);
    ZPD_Set_GLShaderMatrix(canvas, 0, projection.mat);
    ZPD_Set_GLShaderMatrix(canvas, 1, modelView.mat);
    ZPD_Set_GLShaderMatrix(canvas, 2, product.mat);
    ZPD_Set_ViewWindowSize(canvas, static_cast<int>(static_cast<double>(width) + 0.0001),
                           static_cast<int>(static_cast<double>(height) + 0.0001));
}

}  // namespace canvas_frame

#endif  // PELORIN_CLASSES_CANVASFRAME_H
