// One row of a document's event log, as the library logs it and as a tool plug-in fills it for
// ZPD_RecordEvent and reads it when the library hands a class-90 event back (undo, redo, play).
// The two texts are std::string: plug-ins are built with the same compiler and standard library
// as libkestrum.
#ifndef KESTRUM_EVENTINFO_H
#define KESTRUM_EVENTINFO_H

#ifdef __cplusplus

#include <string>

// The class of the events a plug-in records; the number is part of the document format.
constexpr int PLUGIN_EVENT = 90;

struct myeventinfo {
    int EventIndex = 0;
    float Time = 0.0f;
    int EventClass = 0;
    int StrokeID = 0;
    float Para1 = 0.0f;
    float Para2 = 0.0f;
    float Para3 = 0.0f;
    float Para4 = 0.0f;
    float Para5 = 0.0f;
    float Para6 = 0.0f;
    float Para7 = 0.0f;
    float Para8 = 0.0f;
    float Para9 = 0.0f;
    std::string FileName;
    std::string FileNameFrom;
};

#endif  // __cplusplus

#endif  // KESTRUM_EVENTINFO_H
