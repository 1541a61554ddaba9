// Node transforms against hand-computed matrices, their inverses, world conversions, the
// additional transform, the model-view step of a visit and the camera.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "CCCamera.h"
#include "EngineTestSupport.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::DirectorTest;

namespace {

// Sets properties on nodes and compares the matrices they give with values worked out by hand,
// within a small tolerance. Affine results go through one comparison of six entries: a and b are
// the image of the x axis, c and d that of the y axis, tx and ty the offset. The table covers
// single nodes; later tests chain nodes, change properties after a matrix was read, and at last
// visit nodes to read the model-view stack while they draw. That stack is global, so the visiting
// tests reset it to identity first.
void expectTransform(const CCAffineTransform& t, float a, float b, float c, float d, float tx, float ty) {
    const float eps = 1e-4f;
    EXPECT_NEAR(t.a, a, eps);
    EXPECT_NEAR(t.b, b, eps);
    EXPECT_NEAR(t.c, c, eps);
    EXPECT_NEAR(t.d, d, eps);
    EXPECT_NEAR(t.tx, tx, eps);
    EXPECT_NEAR(t.ty, ty, eps);
}

struct TransformCase {
    // Becomes part of the test's name, so it has to be unique in the table and hold only
    // characters that gtest accepts there.
    const char* name;
    std::function<void(CCNode*)> setUp;
    CCAffineTransform expected;
};

class NodeToParent : public DirectorTest, public ::testing::WithParamInterface<TransformCase> {};

}  // namespace

TEST_P(NodeToParent, MatchesTheHandComputedMatrixAndItsInverse) {
    CCNode* node = CCNode::create();
    GetParam().setUp(node);
    const CCAffineTransform& e = GetParam().expected;
    CCAffineTransform t = node->nodeToParentTransform();
    expectTransform(t, e.a, e.b, e.c, e.d, e.tx, e.ty);

    // Concat applies its first argument first, so going to the parent and back has to give the
    // identity. This checks the inverse without a second table of expected values.
    CCAffineTransform product = CCAffineTransformConcat(t, node->parentToNodeTransform());
    expectTransform(product, 1, 0, 0, 1, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, NodeToParent,
    ::testing::Values(TransformCase{"anchorCentred",
                                    [](CCNode* n) {
                                        // The anchor is at (50, 25) in the content and has to land
                                        // on the position: 10 - 50 = -40 and 20 - 25 = -5.
                                        n->setPosition(ccp(10, 20));
                                        n->setAnchorPoint(ccp(0.5f, 0.5f));
                                        n->setContentSize(CCSizeMake(100, 50));
                                    },
                                    {1, 0, 0, 1, -40, -5}},
                      TransformCase{"anchorIgnoredForPosition",
                                    [](CCNode* n) {
                                        n->setPosition(ccp(10, 20));
                                        n->setAnchorPoint(ccp(0.5f, 0.5f));
                                        n->setContentSize(CCSizeMake(100, 50));
                                        // With the flag set the content's origin lands on the
                                        // position instead, so the offset stays (10, 20) in spite
                                        // of the anchor.
                                        n->ignoreAnchorPointForPosition(true);
                                    },
                                    {1, 0, 0, 1, 10, 20}},
                      // clockwise: (1, 0) maps to (0, -1)
                      TransformCase{"rotation90", [](CCNode* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
                      // the x axis stays, the y axis leans 30 degrees clockwise
                      TransformCase{
                          "rotationX30", [](CCNode* n) { n->setRotationX(30); }, {1, 0, 0.5f, 0.8660254f, 0, 0}},
                      TransformCase{"skewX45", [](CCNode* n) { n->setSkewX(45); }, {1, 0, 1, 1, 0, 0}},
                      TransformCase{"scaleAboutTheAnchor",
                                    [](CCNode* n) {
                                        // The anchor (5, 5) is scaled to (10, 10) and has to land
                                        // on the position (0, 0), hence the offset of -10.
                                        n->setScale(2);
                                        n->setAnchorPoint(ccp(0.5f, 0.5f));
                                        n->setContentSize(CCSizeMake(10, 10));
                                    },
                                    {2, 0, 0, 2, -10, -10}},
                      // with a skew the anchor is applied in the transform's own space
                      TransformCase{"skewAboutTheAnchor",
                                    [](CCNode* n) {
                                        // tan 45 = 1 gives b = 1. The anchor (4, 0) is skewed to
                                        // (4, 4) and has to land on (1, 1), hence (-3, -3);
                                        // subtracting the unskewed anchor would give (-3, 1).
                                        n->setSkewY(45);
                                        n->setAnchorPoint(ccp(1, 0));
                                        n->setContentSize(CCSizeMake(4, 4));
                                        n->setPosition(ccp(1, 1));
                                    },
                                    {1, 1, 0, 1, -3, -3}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST_F(DirectorTest, BoundingBoxIsTheTransformedContentRectangle) {
    CCNode* node = CCNode::create();
    node->setPosition(ccp(10, 20));
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    node->setContentSize(CCSizeMake(100, 50));
    CCRect box = node->boundingBox();
    EXPECT_TRUE(box.equals(CCRectMake(-40, -5, 100, 50)));

    // A quarter turn swaps the sides of the box. The sizes need a tolerance here because the
    // cosine of 90 degrees does not come out as exactly zero in floating point.
    node->setRotation(90);
    box = node->boundingBox();
    EXPECT_NEAR(box.size.width, 50, 1e-4);
    EXPECT_NEAR(box.size.height, 100, 1e-4);
}

// Scale, rotation, skew and an off-centre anchor are mixed so that a wrong order of multiplication
// would show. The tolerance is wider than for one matrix, since rounding adds up over three
// transforms and their inverse.
TEST_F(DirectorTest, WorldConversionsRoundTripThroughAChainOfAncestors) {
    CCNode* root = CCNode::create();
    CCNode* mid = CCNode::create();
    CCNode* leaf = CCNode::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setPosition(ccp(100, 50));
    root->setScale(2);
    mid->setRotation(30);
    mid->setPosition(ccp(-7, 3));
    leaf->setSkewX(10);
    leaf->setAnchorPoint(ccp(0.25f, 0.75f));
    leaf->setContentSize(CCSizeMake(40, 20));
    leaf->setPosition(ccp(5, 6));

    CCPoint p = ccp(3.5f, -2.25f);
    CCPoint back = leaf->convertToNodeSpace(leaf->convertToWorldSpace(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);

    // the anchor's world position is the origin relative to the anchor
    CCPoint anchorWorld = leaf->convertToWorldSpaceAR(CCPointZero);
    CCPoint ar = leaf->convertToNodeSpaceAR(anchorWorld);
    EXPECT_NEAR(ar.x, 0, 1e-3);
    EXPECT_NEAR(ar.y, 0, 1e-3);

    // world = the node's transform followed by each ancestor's
    CCAffineTransform expected =
        CCAffineTransformConcat(CCAffineTransformConcat(leaf->nodeToParentTransform(), mid->nodeToParentTransform()),
                                root->nodeToParentTransform());
    // The leaf's transform comes first and the root's last. The root has no parent, so the space
    // it maps into is the world.
    CCAffineTransform world = leaf->nodeToWorldTransform();
    expectTransform(world, expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty);
}

TEST_F(DirectorTest, TheAdditionalTransformStaysThroughLaterRebuildsUntilReplaced) {
    CCNode* node = CCNode::create();
    node->setAdditionalTransform(CCAffineTransformMake(1, 0, 0, 1, 5, 7));
    expectTransform(node->nodeToParentTransform(), 1, 0, 0, 1, 5, 7);

    // a later property change rebuilds the transform with the additional one still applied
    node->setPosition(ccp(1, 2));
    // The offsets add up: 1 + 5 = 6 and 2 + 7 = 9.
    expectTransform(node->nodeToParentTransform(), 1, 0, 0, 1, 6, 9);
    expectTransform(node->parentToNodeTransform(), 1, 0, 0, 1, -6, -9);

    // The additional transform is applied after the node's own, so its offset is not scaled: x
    // stays 1 + 5 = 6, where the other order would give 1 + 2 * 5 = 11.
    node->setScale(2);
    expectTransform(node->nodeToParentTransform(), 2, 0, 0, 2, 6, 9);

    // A new additional transform replaces the old one and does not add to it, so only the node's
    // scale and position remain.
    node->setAdditionalTransform(CCAffineTransformMakeIdentity());
    expectTransform(node->nodeToParentTransform(), 2, 0, 0, 2, 1, 2);
}

namespace {

kmMat4 modelViewTop() {
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    return m;
}

// A node that captures the model-view matrix while it draws.
class MatrixProbe : public CCNode {
public:
    // Runs inside the visit, when the transforms of the ancestors and of this node are on the
    // stack and not yet popped, so the copy holds their whole product.
    void draw() override { seen = modelViewTop(); }
    kmMat4 seen;
};

}  // namespace

TEST_F(DirectorTest, AVisitMultipliesTheTransformAndVertexZOntoTheModelView) {
    kmGLFreeAll();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    MatrixProbe* parent = new MatrixProbe();
    MatrixProbe* child = new MatrixProbe();
    parent->addChild(child);
    parent->setPosition(ccp(10, 0));
    child->setPosition(ccp(0, 5));
    child->setScale(3);
    child->setVertexZ(-2);

    parent->visit();
    // The matrix is column-major: entry 0 is the x scale and entries 12 to 14 are the translation.
    // The parent's (10, 0) moves the child's (0, 5, -2) to (10, 5, -2); the child's own scale does
    // not touch its offset.
    EXPECT_FLOAT_EQ(child->seen.mat[0], 3);
    EXPECT_FLOAT_EQ(child->seen.mat[12], 10);
    EXPECT_FLOAT_EQ(child->seen.mat[13], 5);
    EXPECT_FLOAT_EQ(child->seen.mat[14], -2);
    // the visit leaves the stack as it found it
    kmMat4 after = modelViewTop();
    EXPECT_TRUE(kmMat4IsIdentity(&after));

    child->release();
    parent->release();
}

TEST_F(DirectorTest, TheCameraIsAppliedAroundTheAnchorAndRebuiltOnlyAfterAChange) {
    kmGLFreeAll();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    MatrixProbe* node = new MatrixProbe();
    node->setContentSize(CCSizeMake(10, 10));
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    CCCamera* camera = node->getCamera();
    EXPECT_EQ(node->getCamera(), camera);
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    // The eye stands a tiny distance from the centre, as an eye exactly on it would leave no
    // viewing direction.
    EXPECT_FLOAT_EQ(z, FLT_EPSILON);
    EXPECT_FALSE(camera->isDirty());

    // looking from +x at the origin: a quarter turn about y
    camera->setEyeXYZ(1, 0, 0);
    EXPECT_TRUE(camera->isDirty());
    // The dirty flag marks the camera's matrix as out of date; the visit rebuilds it and clears
    // the flag.
    node->visit();
    EXPECT_FALSE(camera->isDirty());
    EXPECT_NEAR(node->seen.mat[2], 1, 1e-5);  // x goes to z
    EXPECT_STREQ(camera->description(), "<CCCamera | center = (0.00,0.00,0.00)>");

    // an active grid draws the node: no camera then
    CCGridBase* grid = new CCGridBase();
    node->setGrid(grid);
    // The node holds its own reference, which keeps the grid usable below after the test gives up
    // its one.
    grid->release();
    grid->setActive(true);
    // Without the camera the x axis keeps its direction, so entries 0 and 2 are 1 and 0; the
    // quarter turn would make them 0 and 1.
    node->visit();
    EXPECT_FLOAT_EQ(node->seen.mat[0], 1);
    EXPECT_FLOAT_EQ(node->seen.mat[2], 0);
    grid->setActive(false);

    camera->restore();
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(z, FLT_EPSILON);
    node->release();
}
