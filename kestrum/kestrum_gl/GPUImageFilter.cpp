/*
 * Builds shader programs from resource files and wraps them as image filters with adjustable
 * parameters. A filter id is looked up in the shader table and in the algorithm information;
 * CGPUImageFilter then holds the program and a record of parameter values, which Use uploads as
 * uniforms. CImageFilter owns one such filter and forwards to it. InitMyProgram fills the canvas
 * registry with the default filter and the programs that drawing shares, and the registry frees
 * them through the function saved beside each object. Building and using programs needs a current
 * GL context.
 */
#include "kestrum/kestrum_gl/GPUImageFilter.h"

#include "kestrum/common/Check.h"

#include <cstdio>
#include <cstring>

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace {

// Ordered by algorithm id.
const SHADER_FILE_ROW s_ShaderFile[] = {
    {IMAGE_ALGORITHM_NEGATIVE, "normal.vsh", "ColorInvertFilter.fsh"},
    {IMAGE_ALGORITHM_GRAYSCALE, "normal.vsh", "GrayscaleFilter.fsh"},
    {IMAGE_ALGORITHM_BRIGHTNESS, "normal.vsh", "BrightnessFilter.fsh"},
    {IMAGE_ALGORITHM_CONTRAST, "normal.vsh", "ContrastFilter.fsh"},
    {IMAGE_ALGORITHM_EXPOSURE, "normal.vsh", "ExposureFilter.fsh"},
    {IMAGE_ALGORITHM_GAMMA, "normal.vsh", "GammaFilter.fsh"},
    {IMAGE_ALGORITHM_HIGHLIGHTSHADOW, "normal.vsh", "HighlightShadowFilter.fsh"},
    {IMAGE_ALGORITHM_HUE, "normal.vsh", "HueFilter.fsh"},
    {IMAGE_ALGORITHM_HAZE, "normal.vsh", "HazeFilter.fsh"},
    {IMAGE_ALGORITHM_LEVELS, "normal.vsh", "LevelsFilter.fsh"},
    {IMAGE_ALGORITHM_MONOCHROME, "normal.vsh", "MonochromeFilter.fsh"},
    {IMAGE_ALGORITHM_OPACITY, "normal.vsh", "OpacityFilter.fsh"},
    {IMAGE_ALGORITHM_RGB, "normal.vsh", "RGBFilter.fsh"},
    {IMAGE_ALGORITHM_PIXELLATEPOSITION, "normal.vsh", "PixellatePositionFilter.fsh"},
    {IMAGE_ALGORITHM_SATURATION, "normal.vsh", "SaturationFilter.fsh"},
    {IMAGE_ALGORITHM_WHITEBALANCE, "normal.vsh", "WhiteBalanceFilter.fsh"},
    {IMAGE_ALGORITHM_CROSSHATCH, "normal.vsh", "CrosshatchFilter.fsh"},
    {IMAGE_ALGORITHM_HALFTONE, "normal.vsh", "HalftoneFilter.fsh"},
    {IMAGE_ALGORITHM_BULGEDISTORTION, "normal.vsh", "BulgeDistortionFilter.fsh"},
    {IMAGE_ALGORITHM_RIDGE, "normal.vsh", "ridge.fsh"},
};

// Puts the record into the state of a filter without an algorithm: ids of -1 and no parameters.
void ClearRecord(_structAlgorithmItem& item) {
    item.nAlgorithm = -1;
    item.Name.clear();
    item.nType = -1;
    item.vectorParam.clear();
}

VARIABLE_VALUE ZeroValue() {
    VARIABLE_VALUE v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

}  // namespace

// Scans the table from the start, so a lookup does not depend on the row order. The result points
// into static data and must not be freed; null means the id has no shader.
const SHADER_FILE_ROW* FindShaderFile(int id) {
    for (const SHADER_FILE_ROW& row : s_ShaderFile) {
        if (row.nAlgorithm == id) return &row;
    }
    return nullptr;
}

// Finds both files, then compiles, names the attributes, links and reads the uniforms, in that
// order. A failure at any step returns null, and the unique_ptr frees the partly built program.
std::unique_ptr<CGLProgram> CreateProgramFromResources(const char* vertexResource, const char* fragmentResource) {
    const std::string vertexPath = getFullPathForResource(vertexResource);
    const std::string fragmentPath = getFullPathForResource(fragmentResource);
    if (vertexPath.empty() || fragmentPath.empty()) {
        // If both files are missing, just the vertex file is named.
        KS_TRACE("shader resource not found: %s\n", vertexPath.empty() ? vertexResource : fragmentResource);
        fflush(stdout);
        return nullptr;
    }
    auto program = std::make_unique<CGLProgram>();
    bool ok = program->initWithFile(vertexPath.c_str(), fragmentPath.c_str());
    if (ok) {
        // Attributes are named before linking because GL applies attribute locations at link time.
        // Draws must feed positions to location 0 and texture coordinates to location 2.
        program->addAttribute("a_position", 0);
        program->addAttribute("a_texCoord", 2);
        ok = program->link();
    }
    if (!ok) {
        // The program wrapper has printed the compiler's or linker's log.
        KS_TRACE("cannot build the program of %s and %s\n", vertexResource, fragmentResource);
        fflush(stdout);
        return nullptr;
    }
    program->updateUniforms();
    return program;
}

// ---- CGPUImageFilter ----------------------------------------------------------------------

CGPUImageFilter::CGPUImageFilter(ENUM_IMAGE_ALGORITHM id) { InitImageFilter(id); }

CGPUImageFilter::CGPUImageFilter(int id) { InitImageFilter(static_cast<ENUM_IMAGE_ALGORITHM>(id)); }

// A name that gives a negative id skips the initialisation: the filter has no program, and Use
// returns at once.
CGPUImageFilter::CGPUImageFilter(const std::string& name) {
    int index = -1;
    const int id = CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, index);
    if (id >= 0) InitImageFilter(static_cast<ENUM_IMAGE_ALGORITHM>(id));
}

CGPUImageFilter::~CGPUImageFilter() = default;

int CGPUImageFilter::InitImageFilter(ENUM_IMAGE_ALGORITHM id) {
    // The old program and record go first, so a failure below leaves an empty filter rather than
    // the previous one.
    m_pProgram.reset();
    ClearRecord(m_Algorithm);

    // An id from a document or a host that the table does not know gives an invalid filter.
    const SHADER_FILE_ROW* row = FindShaderFile(id);
    _structAlgorithmItem item;
    if (!row || CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(id, item) != 0) return -1;

    m_pProgram = CreateProgramFromResources(row->vertexFile, row->fragmentFile);
    if (!m_pProgram) return -1;
    // Stored after the program exists, so a filled record always comes with a program.
    m_Algorithm = item;
    return 0;
}

VARIABLE_VALUE CGPUImageFilter::GetValue(int index) const {
    if (index < 0 || index >= GetParamCount()) return ZeroValue();
    return m_Algorithm.vectorParam[static_cast<size_t>(index)].value;
}

// Stores the value and uploads the whole parameter set through Use, which also leaves this
// filter's program current. The caller must fill the union member that matches the parameter's
// type, as no conversion is done.
int CGPUImageFilter::SetValue(int index, VARIABLE_VALUE value) {
    if (index < 0 || index >= GetParamCount()) return -1;
    m_Algorithm.vectorParam[static_cast<size_t>(index)].value = value;
    Use();
    return 0;
}

void CGPUImageFilter::Use() {
    if (!m_pProgram || !m_pProgram->isValid()) return;
    m_pProgram->use();
    m_pProgram->setUniformsForBuiltins();
    for (const UNI_VARIABLE& param : m_Algorithm.vectorParam) {
        const GLint location = m_pProgram->getUniformLocationForName(param.szName);
        // GL gives -1 for a uniform that is absent or that the linker dropped as unused. The
        // parameter is skipped and the others are still uploaded.
        if (location < 0) {
            KS_TRACE("glGetUniformLocation cannot get %s\n", param.szName);
            continue;
        }
        // Red sits in the lowest byte: 0xFF8000FF unpacks to red 1, green 0, blue 128/255 and
        // alpha 1. The colour is used just by the two colour cases below.
        const unsigned packed = param.value.uValue;
        GLfloat colour[4] = {float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                             float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 24) & 0xFF) / 255.0f};
        switch (param.nType) {
        case VARIABLE_TYPE_INT:
            m_pProgram->setUniformLocationWith1i(location, param.value.nValue);
            break;
        case VARIABLE_TYPE_FLOAT:
            m_pProgram->setUniformLocationWith1f(location, param.value.fValue);
            break;
        case VARIABLE_TYPE_RGBA:
            m_pProgram->setUniformLocationWith4fv(location, colour, 1);
            break;
        case VARIABLE_TYPE_RGB:
            // Takes the first three components; the alpha byte is ignored.
            m_pProgram->setUniformLocationWith3fv(location, colour, 1);
            break;
        default:
            // Texts, and kinds the table does not use, have no uniform: the shader keeps its
            // own value.
            break;
        }
    }
    m_pProgram->updateUniforms();
}

// ---- CImageFilter -------------------------------------------------------------------------

CImageFilter::CImageFilter(int, ENUM_IMAGE_ALGORITHM id) : m_pFilter(std::make_unique<CGPUImageFilter>(id)) {}
CImageFilter::CImageFilter(int, int id) : m_pFilter(std::make_unique<CGPUImageFilter>(id)) {}
CImageFilter::CImageFilter(int, const std::string& name) : m_pFilter(std::make_unique<CGPUImageFilter>(name)) {}
// A null name is replaced by an empty one, since a std::string cannot be built from a null
// pointer.
CImageFilter::CImageFilter(int, const char* name)
    : m_pFilter(std::make_unique<CGPUImageFilter>(std::string(name ? name : ""))) {}

CImageFilter::~CImageFilter() = default;

// A program is present just when initialisation succeeded, so this is the check to make after
// construction; the constructors report no error.
bool CImageFilter::IsValid() const { return m_pFilter->GetProgram() != nullptr; }
VARIABLE_VALUE CImageFilter::GetValue(int index) const { return m_pFilter->GetValue(index); }
int CImageFilter::SetValue(int index, VARIABLE_VALUE value) { return m_pFilter->SetValue(index, value); }
std::string CImageFilter::GetFilterName() const { return m_pFilter->GetAlgorithmItem().Name; }
void CImageFilter::Use() { m_pFilter->Use(); }
void CImageFilter::GetAlgorithm(_structAlgorithmItem& out) const { out = m_pFilter->GetAlgorithmItem(); }
// Returns the algorithm id, not the record's nType field. It is -1 after an initialisation that
// failed.
int CImageFilter::GetType() const { return m_pFilter->GetAlgorithmItem().nAlgorithm; }
int CImageFilter::GetParamCount() const { return m_pFilter->GetParamCount(); }
// The filter still owns the program, so the pointer is good until the filter is destroyed or
// initialised again.
CGLProgram* CImageFilter::GetProgram() const { return m_pFilter->GetProgram(); }

// ---- shared objects of a canvas -----------------------------------------------------------

void FreeImageFilter(void* filter) { delete static_cast<CImageFilter*>(filter); }

// The cast must name the type the object was saved as, so that the right destructor runs.
void FreeCCGLProgram(void* program) { delete static_cast<CGLProgram*>(program); }

namespace {

// Hands the object to the registry together with the function that frees it. The two must match,
// because the void pointer carries no type.
void SaveObject(GLOABL_OBJECT_ID id, void* object, OBJECT_FREE_FUNC freeFunc) {
    OBJECT_INFO_SAVE info;
    info.id = id;
    info.owner = nullptr;
    info.object = object;
    info.freeFunc = freeFunc;
    CQVContextInfo::GetCQVContextInfo()->Save(info);
}

// An object already registered ends the call before any file is read. Otherwise "ucolor", for
// example, is built from "ucolor.vsh" and "ucolor.fsh".
void EnsureProgram(GLOABL_OBJECT_ID id, const char* name) {
    if (CQVContextInfo::GetCQVContextInfo()->GetObject(id)) return;
    const std::string vertex = std::string(name) + ".vsh";
    const std::string fragment = std::string(name) + ".fsh";
    std::unique_ptr<CGLProgram> program = CreateProgramFromResources(vertex.c_str(), fragment.c_str());
    // A program that could not be built is not registered, so that the next call tries again
    // and nothing draws through half a program. The registry owns it from here.
    if (program) SaveObject(id, program.release(), FreeCCGLProgram);
}

}  // namespace

// Cheap to call before each draw: once the four objects are registered, it comes down to four
// lookups.
void InitMyProgram() {
    CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
    if (!registry->GetObject(OBJECT_DEFAULT_IMAGE_FILTER)) {
        auto filter = std::make_unique<CImageFilter>(0, IMAGE_ALGORITHM_OPACITY);
        // An invalid filter is destroyed at the end of this block instead of being saved, so the
        // next call tries again.
        if (filter->IsValid()) SaveObject(OBJECT_DEFAULT_IMAGE_FILTER, filter.release(), FreeImageFilter);
    }
    EnsureProgram(OBJECT_UCOLOR_PROGRAM, "ucolor");
    EnsureProgram(OBJECT_TEXTSTYLE0_PROGRAM, "textstyle0");
    EnsureProgram(OBJECT_TEXTSTYLE11_PROGRAM, "textstyle11");
}
