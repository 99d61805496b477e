/*
 * Stores the design size and, only when this is the director's current view, passes design and
 * frame sizes on.
 */
#include "engine/director/glview.h"

#include "engine/director/director.h"

namespace eng {

void GLView::setDesignResolutionSize(float width, float height) {
    m_design = {width, height};
    if (director().openGLView() == this) {
        director().setDesignResolution(m_design);
        director().setFrameSize(m_frame);
    }
}

} // namespace eng
