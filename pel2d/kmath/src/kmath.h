/* The engine's vector, matrix and quaternion library, with the GL-style matrix stacks. */
#ifndef PEL2D_KMATH_KMATH_H
#define PEL2D_KMATH_KMATH_H

#include "utility.h"
#include "vec3.h"
#include "vec4.h"
#include "mat4.h"
#include "quaternion.h"
#include "GL/matrix.h"

#endif
