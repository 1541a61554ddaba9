// GPU image filters: a filter is a shader program through which a texture is drawn.
//
// CImageFilter is one filter instance (one per filter of a layer, plus the default filter every
// texture starts with); it owns a CGPUImageFilter, which owns the program of its algorithm and a
// copy of the algorithm's record with the instance's current parameter values. Setting a value
// loads it into the uniform named like the parameter, so the next draw through the program is
// filtered with it. Every filter program takes the vertex shader "normal.vsh" (attributes
// a_position at 0 and a_texCoord at 2, the varying v_texCoord) and its own fragment shader,
// which samples CC_Texture0 and declares one uniform per parameter ("opacity" first): float
// for kind 1, vec3 for kind 4, vec4 for kind 3, int for kind 0. Colours are premultiplied in
// and out, and the output is weighted by "opacity".
//
// GL thread only: SetValue and Use issue GL calls.
#ifndef KESTRUM_KESTRUM_GL_GPUIMAGEFILTER_H
#define KESTRUM_KESTRUM_GL_GPUIMAGEFILTER_H

#include <memory>
#include <string>

#include "kestrum/common/ImageFilter.h"

class CGLProgram;

// One row of the shader table: the algorithm id and its two shader resources.
struct SHADER_FILE_ROW {
    int nAlgorithm;
    const char* vertexFile;
    const char* fragmentFile;
};

// The shader resources of an algorithm id, or null when the id is not in the table.
const SHADER_FILE_ROW* FindShaderFile(int id);

class CGPUImageFilter {
public:
    explicit CGPUImageFilter(ENUM_IMAGE_ALGORITHM id);
    explicit CGPUImageFilter(int id);
    // A name that is not in the table leaves no program and an empty record.
    explicit CGPUImageFilter(const std::string& name);
    virtual ~CGPUImageFilter();

    // Builds the program of the algorithm and copies its record with the defaults. -1 (no
    // program, empty record) when the id is not in the table or the program cannot be built.
    int InitImageFilter(ENUM_IMAGE_ALGORITHM id);

    int GetParamCount() const { return static_cast<int>(m_Algorithm.vectorParam.size()); }
    // The current value of a parameter; all zero for an index outside the parameters.
    VARIABLE_VALUE GetValue(int index) const;
    // Stores the value and applies every parameter to the program, which stays current. -1 (and
    // nothing changes) for an index outside the parameters.
    int SetValue(int index, VARIABLE_VALUE value);
    // Makes the program current and loads the built-in uniforms and every parameter.
    void Use();

    CGLProgram* GetProgram() const { return m_pProgram.get(); }
    const _structAlgorithmItem& GetAlgorithmItem() const { return m_Algorithm; }

private:
    CGPUImageFilter(const CGPUImageFilter&) = delete;
    CGPUImageFilter& operator=(const CGPUImageFilter&) = delete;

    std::unique_ptr<CGLProgram> m_pProgram;
    _structAlgorithmItem m_Algorithm;
};

class CImageFilter {
public:
    // The first argument is not used.
    CImageFilter(int, ENUM_IMAGE_ALGORITHM id);
    CImageFilter(int, int id);
    CImageFilter(int, const std::string& name);
    CImageFilter(int, const char* name);
    virtual ~CImageFilter();

    // The filter has a program: false for a name or id not in the table.
    bool IsValid() const;
    VARIABLE_VALUE GetValue(int index) const;
    int SetValue(int index, VARIABLE_VALUE value);
    std::string GetFilterName() const;
    void Use();
    // Copies the record with the current values.
    void GetAlgorithm(_structAlgorithmItem& out) const;
    // The algorithm id (-1 for an invalid filter).
    int GetType() const;
    int GetParamCount() const;
    CGLProgram* GetProgram() const;

private:
    CImageFilter(const CImageFilter&) = delete;
    CImageFilter& operator=(const CImageFilter&) = delete;

    std::unique_ptr<CGPUImageFilter> m_pFilter;
};

// Makes the shared objects of the current canvas that do not exist yet: the default filter
// (algorithm 13) and the programs "ucolor", "textstyle0" and "textstyle11". Cheap when they
// exist.
void InitMyProgram();
// Registry free functions: delete the object, ignore null.
void FreeImageFilter(void* filter);
void FreeCCGLProgram(void* program);

// Builds a program from two resources with the library's creation sequence; null (after the
// reason is printed) when a resource is missing or does not compile or link.
std::unique_ptr<CGLProgram> CreateProgramFromResources(const char* vertexResource, const char* fragmentResource);

#endif  // KESTRUM_KESTRUM_GL_GPUIMAGEFILTER_H
