// The geometry of the transform frame: the parallelogram of four corners and a centre that the
// canvas view draws around a layer, how a drag of a corner, an edge or the whole frame reshapes
// it, its rotation about the centre, and the affine transform that takes one frame to another.
//
// Frames are in canvas units (y down): corners 0 (left, top), 1 (left, bottom), 2 (right, bottom),
// 3 (right, top) and the centre 4. Handle 2k is corner k, handle 2k + 1 the edge from corner k to
// corner (k + 1) mod 4, -1 the whole frame. Intersections are computed in double precision.
#ifndef PELORIN_CLASSES_TRANSFORMGEOMETRY_H
#define PELORIN_CLASSES_TRANSFORMGEOMETRY_H

#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"

/// The number of points of a frame: four corners and the centre.
constexpr int kTransformFramePoints = 5;
/// The index of the centre in a frame.
constexpr int kTransformFrameCentre = 4;
/// A handle index that grabs no handle: the whole frame moves.
constexpr int kTransformNoHandle = -1;

/// The corners next to corner k when it is dragged by (dx, dy) and the opposite corner stays:
/// both edges through the dragged corner keep their directions.
void GetNewPoint(const pel2d::CCPoint corners[4], int k, float dx, float dy, pel2d::CCPoint* next,
                 pel2d::CCPoint* previous);

/// Corners k and (k + 1) mod 4 when the midpoint of the edge between them is dragged by (dx, dy):
/// they slide along the two adjacent edges, the edge keeping its direction.
void GetNewPoint2(const pel2d::CCPoint corners[4], int k, float dx, float dy, pel2d::CCPoint* first,
                  pel2d::CCPoint* second);

/// The affine transform that takes the first three points of from to those of to (x' = a x + c y +
/// tx, y' = b x + d y + ty); the fourth pair of a parallelogram agrees by construction. False,
/// with the identity, when the from points are collinear.
bool GetTransformPoints3(const pel2d::CCPoint from[4], const pel2d::CCPoint to[4], pel2d::CCAffineTransform* t);

/// The frame after a drag of the handle by (dx, dy) canvas units, computed from frame: the whole
/// frame moves, or a corner or an edge reshapes it; the centre is then the midpoint of corners 0
/// and 2.
void DragTransformFrame(const pel2d::CCPoint frame[kTransformFramePoints], int handle, float dx, float dy,
                        pel2d::CCPoint out[kTransformFramePoints]);

/// The frame rotated by degrees about its centre (which stays), through the engine's affine
/// transforms; angles a whole number of turns apart give the same frame.
void RotateTransformFrame(const pel2d::CCPoint frame[kTransformFramePoints], float degrees,
                          pel2d::CCPoint out[kTransformFramePoints]);

/// The transform from the origin frame's corners to the frame's corners would squash the layer
/// flat (its determinant |ad - bc| is about 0), or cannot be computed: applying it would lose
/// the layer's pixels.
bool IsTransformFrameCollapsed(const pel2d::CCPoint origin[kTransformFramePoints],
                               const pel2d::CCPoint frame[kTransformFramePoints]);

/// A preview or committed angle this far from 0 (either sign) is a rotation waiting for Apply.
bool IsPendingTransformAngle(float degrees);

#endif  // PELORIN_CLASSES_TRANSFORMGEOMETRY_H
