#pragma once
// The seventeen handler interfaces of the engine UI ("OrvanEngine.UI.dll",
// namespace OrvanEngine.EventSystems). A component receives an event exactly
// when its class implements the event's interface and registers the
// interface's method (name and record type) as a virtual method; dispatch
// finds that method through the runtime. The C++ bodies here are never
// called.

#include "Scripts/EngineUI/EventSystems/EventData.h"

namespace OrvanEngine::EventSystems
{
    class IEventSystemHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IEventSystemHandler)
    };

    // X(interface, method, record)
#define ORVAN_EVENT_HANDLERS(X)                                                    \
    X(IPointerEnterHandler, OnPointerEnter, PointerEventData)                      \
    X(IPointerExitHandler, OnPointerExit, PointerEventData)                        \
    X(IPointerDownHandler, OnPointerDown, PointerEventData)                        \
    X(IPointerUpHandler, OnPointerUp, PointerEventData)                            \
    X(IPointerClickHandler, OnPointerClick, PointerEventData)                      \
    X(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData) \
    X(IBeginDragHandler, OnBeginDrag, PointerEventData)                            \
    X(IDragHandler, OnDrag, PointerEventData)                                      \
    X(IEndDragHandler, OnEndDrag, PointerEventData)                                \
    X(IDropHandler, OnDrop, PointerEventData)                                      \
    X(IScrollHandler, OnScroll, PointerEventData)                                  \
    X(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)                     \
    X(ISelectHandler, OnSelect, BaseEventData)                                     \
    X(IDeselectHandler, OnDeselect, BaseEventData)                                 \
    X(IMoveHandler, OnMove, AxisEventData)                                         \
    X(ISubmitHandler, OnSubmit, BaseEventData)                                     \
    X(ICancelHandler, OnCancel, BaseEventData)

#define ORVAN_DECLARE_EVENT_HANDLER(Interface, Method, Record)      \
    class Interface : public IEventSystemHandler                    \
    {                                                               \
        ORVAN_SCRIPTING_CLASS(Interface)                            \
    public:                                                         \
        using EventRecord = Record;                                 \
        static constexpr const char* kMethodName = #Method;         \
        /* The interface's declared method, found at registration. */ \
        inline static ScriptingMethodPtr s_Method = nullptr;        \
        void Method(Scripting::Ref<Record>) {}                      \
    };
    ORVAN_EVENT_HANDLERS(ORVAN_DECLARE_EVENT_HANDLER)
#undef ORVAN_DECLARE_EVENT_HANDLER

    void RegisterEventInterfaces(ScriptingImagePtr image);
}
