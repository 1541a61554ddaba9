// The shader program wrapper: the resource shaders compile and link with the built-in uniform
// block, broken sources report their log and leave no program, and the built-in uniforms take
// the values the drawing code relies on.
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "GLFixture.h"

#include <array>
#include <string>

using pelorin_test::GLTest;

namespace {

class ProgramTest : public GLTest {
protected:
    // The resource directory has to be set before a test asks getFullPathForResource for a shader.
    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        // The address of canvas serves as the key and its value plays no part. TearDown must free
        // under the same address.
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvas);
    }
    void TearDown() override { CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvas); }

    // The order matters: GL applies attribute bindings only at the next link, and uniform
    // locations exist only after it. The first failing step ends the build with false.
    static bool Build(CGLProgram& program, const char* vertex, const char* fragment) {
        if (!program.initWithFile(getFullPathForResource(vertex).c_str(), getFullPathForResource(fragment).c_str()))
            return false;
        program.addAttribute(kQVAttributeNamePosition, kQVVertexAttrib_Position);
        program.addAttribute(kQVAttributeNameTexCoord, kQVVertexAttrib_TexCoords);
        if (!program.link()) return false;
        program.updateUniforms();
        return true;
    }

    // Reads the matrix back from GL, so the tests see what was uploaded and not what the wrapper
    // remembers. Uniform values belong to the program, which therefore need not be in use. The
    // order is by columns: index 13 is the vertical translation.
    static std::array<float, 16> MVP(CGLProgram& program) {
        std::array<float, 16> m{};
        glGetUniformfv(program.getProgram(), program.getBuiltinUniformLocation(CGLProgram::kUniformMVPMatrix),
                       m.data());
        return m;
    }

    int canvas = 0;
};

// CC_MVPMatrix is not declared here. The source compiles only because the wrapper supplies the
// built-in uniform block, so these tests exercise that as well.
const char* const kVertex = "attribute vec4 a_position; void main() { gl_Position = CC_MVPMatrix * a_position; }";
const char* const kFragment = "void main() { gl_FragColor = vec4(1.0); }";

TEST_F(ProgramTest, ResourceShadersCompileAndLink) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* uniform;  // a uniform the drawing code sets by name
    };
    // Each case checks one named uniform, which is why the ucolor pair appears twice.
    const Case cases[] = {
        {"ucolor.vsh", "ucolor.fsh", "u_color"},         {"ucolor.vsh", "ucolor.fsh", "u_pointSize"},
        {"textstyle0.vsh", "textstyle0.fsh", "u_color"}, {"textstyle11.vsh", "textstyle11.fsh", "u_color"},
        {"normal.vsh", "textstyle0.fsh", "CC_Texture0"},  // the filters' vertex shader feeds v_texCoord
    };
    for (const Case& c : cases) {
        CGLProgram program;
        ASSERT_TRUE(Build(program, c.vertex, c.fragment)) << c.vertex << " " << c.fragment;
        EXPECT_TRUE(program.isValid());
        // GL also answers -1 for a uniform the linked program does not use, so this proves that
        // the shader applies the matrix, not merely that it is declared.
        EXPECT_NE(program.getBuiltinUniformLocation(CGLProgram::kUniformMVPMatrix), -1) << c.vertex;
        EXPECT_NE(program.getUniformLocationForName(c.uniform), -1) << c.vertex << " " << c.uniform;
        EXPECT_EQ(program.m_uVertShader, 0u);  // released after linking
        EXPECT_EQ(program.m_uFragShader, 0u);
    }
    CGLProgram text;
    ASSERT_TRUE(Build(text, "textstyle0.vsh", "textstyle0.fsh"));
    EXPECT_NE(text.getBuiltinUniformLocation(CGLProgram::kUniformSampler), -1);
    // Plain numbers pin the locations that Build binds through the constants. Vertex data is
    // supplied by index, so a changed constant would show up here.
    EXPECT_EQ(glGetAttribLocation(text.getProgram(), "a_texCoord"), 2);
    EXPECT_EQ(glGetAttribLocation(text.getProgram(), "a_position"), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProgramTest, BrokenShaderReportsItsLogAndLeavesNoProgram) {
    CGLProgram program;
    // The capture spans both calls and ends before the first expectation, so that failure messages
    // of the test itself are not swallowed.
    testing::internal::CaptureStdout();
    const bool compiled = program.initWithVertexShaderByteArray(kVertex, "void main() { gl_FragColor = oops; }");
    // Linking after a failed compile must return false as well, since a caller may overlook the
    // first result.
    const bool linked = program.link();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(linked);
    EXPECT_FALSE(program.isValid());
    EXPECT_NE(printed.find("CGLProgram: ERROR: Failed to compile shader:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("CGLProgram: fragmentShaderLog"), std::string::npos) << printed;
    EXPECT_NE(printed.find("oops"), std::string::npos) << printed;  // the GL's log names the culprit
    program.use();                                                  // harmless without a program
    program.setUniformsForBuiltins();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProgramTest, LinkFailureReportsAndDeletesTheProgram) {
    CGLProgram program;
    // Both shaders compile on their own. The fragment shader reads a varying that the vertex
    // shader does not provide, which GL detects only when linking.
    ASSERT_TRUE(program.initWithVertexShaderByteArray(
        kVertex, "varying vec3 v_never_written; void main() { gl_FragColor = vec4(v_never_written, 1.0); }"));
    testing::internal::CaptureStdout();
    const bool linked = program.link();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(linked);
    // The handle must be back to 0, not merely name a deleted program.
    EXPECT_EQ(program.getProgram(), 0u);
    EXPECT_NE(printed.find("CGLProgram: ERROR: Failed to link program:"), std::string::npos) << printed;
}

TEST_F(ProgramTest, MissingShaderFileFailsCleanly) {
    CGLProgram program;
    testing::internal::CaptureStdout();
    // The fragment path is a real one, so the missing vertex file alone causes the failure. The
    // printed output is captured and dropped.
    EXPECT_FALSE(program.initWithFile("/nonexistent/a.vsh", getFullPathForResource("ucolor.fsh").c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(program.link());
    EXPECT_FALSE(program.isValid());
}

// Covers the order of choice in setUniformsForBuiltins: the own matrix while its flag is set, else
// the one registered for the current canvas, else no upload. The first elements 7 and 3 are
// markers that tell which source was used.
TEST_F(ProgramTest, MatrixComesFromTheOwnMatrixOrTheCanvasAndIsOtherwiseKept) {
    CGLProgram program;
    ASSERT_TRUE(program.initWithVertexShaderByteArray(kVertex, kFragment));
    program.addAttribute("a_position", 0);
    ASSERT_TRUE(program.link());
    program.updateUniforms();
    // GL writes uniforms to the program in use, so this has to come before setUniformsForBuiltins.
    program.use();

    // No matrix registered and no own matrix: the uniform keeps what it had (0 after linking).
    program.setUniformsForBuiltins();
    // Linking sets uniforms to zero. An identity matrix uploaded as a fallback would show 1 here.
    EXPECT_EQ(MVP(program)[0], 0.0f);

    float host[16] = {};
    host[0] = 7.0f;
    QVSetShaderMatrix(2, host);
    program.setUniformsForBuiltins();
    EXPECT_EQ(MVP(program)[0], 7.0f);

    float own[16] = {};
    own[0] = 3.0f;
    // A second marker further into the array shows that more than the first element arrives.
    own[13] = -1.0f;
    program.SetOwnMatrix(own);
    program.SetOwnMatrixFlag(1);
    program.setUniformsForBuiltins();
    EXPECT_EQ(MVP(program)[0], 3.0f);
    EXPECT_EQ(MVP(program)[13], -1.0f);

    // Clearing the flag is enough to return to the canvas matrix; nothing has to be registered
    // again.
    program.SetOwnMatrixFlag(0);
    program.setUniformsForBuiltins();
    EXPECT_EQ(MVP(program)[0], 7.0f);
}

TEST_F(ProgramTest, RandomCounterStepsEvery31CallsOfProgramsThatUseIt) {
    CGLProgram plain;
    ASSERT_TRUE(plain.initWithVertexShaderByteArray(kVertex, kFragment));
    ASSERT_TRUE(plain.link());
    plain.updateUniforms();
    CGLProgram random;
    // The colour comes straight from CC_Random01, so the linker has to keep the uniform. In the
    // plain program it is unused and gets no location.
    ASSERT_TRUE(random.initWithVertexShaderByteArray(kVertex, "void main() { gl_FragColor = CC_Random01; }"));
    ASSERT_TRUE(random.link());
    random.updateUniforms();
    ASSERT_NE(random.getBuiltinUniformLocation(CGLProgram::kUniformRandom01), -1);

    // The counters are shared by all programs and may already have moved, so the test compares
    // with a starting value instead of 0.
    int frame0 = 0, num0 = 0;
    cGLProgramRandomCounters(&frame0, &num0);
    plain.use();
    // 40 calls exceed a whole period of 31, so a program that wrongly counted would change num
    // too.
    for (int i = 0; i < 40; ++i) plain.setUniformsForBuiltins();
    int frame = 0, num = 0;
    cGLProgramRandomCounters(&frame, &num);
    EXPECT_EQ(frame, frame0);  // programs without CC_Random01 leave the counters alone
    EXPECT_EQ(num, num0);

    // Step to the start of a period, then the 31st call adds one.
    random.use();
    // Reads before calling, so no call is spent if a period is just beginning.
    while (true) {
        cGLProgramRandomCounters(&frame, &num);
        if (frame == 0) break;
        random.setUniformsForBuiltins();
    }
    const int start = num;
    float value[4] = {};
    // Two periods, 2 * 31 = 62. Call 30 still uploads start, call 31 start + 1 and call 62 start +
    // 2: the step happens before the upload within the same call.
    for (int i = 1; i <= 62; ++i) {
        random.setUniformsForBuiltins();
        glGetUniformfv(random.getProgram(), random.getBuiltinUniformLocation(CGLProgram::kUniformRandom01), value);
        if (i == 30) {
            EXPECT_EQ(value[0], float(start));
        }
        if (i == 31) {
            // All four components carry the same number.
            for (float v : value) EXPECT_EQ(v, float(start + 1));
        }
        if (i == 62) {
            EXPECT_EQ(value[3], float(start + 2));
        }
    }
}

TEST_F(ProgramTest, UseSetsTheSamplerOnlyWhenDeclared) {
    CGLProgram sampling;
    ASSERT_TRUE(sampling.initWithVertexShaderByteArray(
        kVertex, "uniform sampler2D CC_Texture0; void main() { gl_FragColor = texture2D(CC_Texture0, vec2(0.5)); }"));
    ASSERT_TRUE(sampling.link());
    sampling.updateUniforms();
    const GLint sampler = sampling.getBuiltinUniformLocation(CGLProgram::kUniformSampler);
    ASSERT_NE(sampler, -1);
    glUseProgram(sampling.getProgram());
    // A sampler is 0 after linking anyway. Setting unit 3 by hand first makes the 0 read below
    // proof that use() wrote it.
    glUniform1i(sampler, 3);
    sampling.use();
    GLint unit = -1;
    glGetUniformiv(sampling.getProgram(), sampler, &unit);
    EXPECT_EQ(unit, 0);

    CGLProgram plain;
    ASSERT_TRUE(plain.initWithVertexShaderByteArray(kVertex, kFragment));
    ASSERT_TRUE(plain.link());
    plain.updateUniforms();
    // Without a sampler in the source there is no location, and use() must then raise no GL error.
    EXPECT_EQ(plain.getBuiltinUniformLocation(CGLProgram::kUniformSampler), -1);
    plain.use();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProgramTest, EnableVertexAttribsNeverDisables) {
    for (GLuint i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
    glEnableVertexAttribArray(1);
    // The mask has one bit per attribute index: 0x5 is binary 101, so attributes 0 and 2 are
    // switched on. Attribute 1 was enabled above and must stay so.
    cGLEnableVertexAttribs(0x5);
    GLint enabled[3] = {};
    for (GLuint i = 0; i < 3; ++i) glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
    EXPECT_EQ(enabled[0], 1);
    EXPECT_EQ(enabled[1], 1);  // left as it was
    EXPECT_EQ(enabled[2], 1);
    // The opposite case: an attribute outside the mask that is off must stay off.
    glDisableVertexAttribArray(1);
    cGLEnableVertexAttribs(0x1);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[1]);
    EXPECT_EQ(enabled[1], 0);
    // Leaves no array enabled without data behind it, which could upset a later draw in the same
    // context.
    for (GLuint i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
}

TEST(OrthographicProjection, MapsTheBoxOntoClipSpace) {
    float m[16];
    cMat4OrthographicProjection(m, 0, 200, 0, 100, 0, 1);
    // Stored by columns: 2 / 200 = 0.01, 2 / 100 = 0.02 and -2 / (1 - 0) = -2 on the diagonal, the
    // translation in elements 12 to 14. The corner (200, 100) thus maps to (200 * 0.01 - 1, 100 *
    // 0.02 - 1) = (1, 1), and (0, 0) to (-1, -1).
    const float expected[16] = {0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, -2, 0, -1, -1, -1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

}  // namespace
