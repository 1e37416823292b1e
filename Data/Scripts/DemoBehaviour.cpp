/*
 * Logs a behaviour's life cycle and its body's collisions, and registers both script classes with
 * the scripting runtime. Start hands back a coroutine that gives up control twice, first for a
 * timed wait and then for a download, while Update goes on counting in m_Updates; the routine
 * reads that counter after the wait, so its log shows how far the updates had come. Both collision
 * handlers go through one helper that builds the message. RegisterOrvanDemoAssembly describes the
 * classes, their fields and their methods to the runtime, base classes first.
 */
#include "Data/Scripts/DemoBehaviour.h"

#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdio>
#include <string>

namespace OrvanDemo
{
    using OrvanEngine::Debug;
    using Scripting::Ref;

    namespace
    {
        // A file shipped with the player, read the way a script reads any
        // download. Its address is made here, not in the routine: a routine
        // still waiting when the player quits is reclaimed by the collector
        // without its locals' destructors, and a native string kept across
        // the wait would be lost with it.
        Ref<OrvanEngine::WWW> StartGreetingDownload()
        {
            const std::string url =
                "file://" + Scripting::ToUTF8(OrvanEngine::Application::get_streamingAssetsPath()) + "/greeting.txt";
            return OrvanEngine::WWW::New(Scripting::NewString(url));
        }

        // The co_yield statements make this a coroutine, so self is taken by value: the copy lives
        // in the coroutine's frame across both waits.
        Scripting::Enumerator StartRoutine(Ref<DemoBehaviour> self)
        {
            // A plain array needs no destructor, so it may stay in the frame across the waits.
            // "%g" writes 1.5 as "1.5" and 2 as "2", and its longest output for a float fits well
            // within 32 characters.
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", double(self->m_WaitSeconds));
            // The temporary strings end with this statement, before the routine suspends.
            Debug::Log(("DemoBehaviour.Start: waiting " + std::string(seconds) + " s").c_str(), self);
            co_yield OrvanEngine::WaitForSeconds::New(self->m_WaitSeconds);
            Debug::Log(("DemoBehaviour.Start: resumed after the wait, at update " +
                        std::to_string(self->m_Updates))
                           .c_str(),
                       self);
            Ref<OrvanEngine::WWW> download = StartGreetingDownload();
            // The lines below read the result at once, so they rely on the routine resuming only
            // when the download has ended.
            co_yield download;
            // A null error means success; the bytes and the text are read only then.
            if (download->get_error() != nullptr)
                Debug::Log(("DemoBehaviour.Start: download failed: " + Scripting::ToUTF8(download->get_error())).c_str(),
                           self);
            else
                Debug::Log(("DemoBehaviour.Start: downloaded " + std::to_string(download->get_bytes().Length()) +
                            " bytes: " + Scripting::ToUTF8(download->get_text()))
                               .c_str(),
                           self);
            // Both outcomes reach this line, and it must stay after the last read of the download.
            download->Dispose();
        }
    }

    void DemoBehaviour::Awake()
    {
        Debug::Log(("DemoBehaviour.Awake: " + Scripting::ToUTF8(m_Greeting)).c_str(), this);
    }

    Ref<System::Object> DemoBehaviour::Start()
    {
        return StartRoutine(this);
    }

    void DemoBehaviour::Update()
    {
        // Counted before logging, so from a count of 0 the first update logs 1.
        ++m_Updates;
        Debug::Log(("DemoBehaviour.Update " + std::to_string(m_Updates)).c_str(), this);
    }

    namespace
    {
        // The handler passes its own name as what, which lands after "CollisionLogger." in the
        // message. An enter with two contacts on an object named Floor logs
        // "CollisionLogger.OnCollisionEnter: Floor, 2 contacts".
        void LogCollision(const char* what, Ref<OrvanEngine::Collision> collision, Ref<CollisionLogger> self)
        {
            // Must come before the contact and name lookups, which go through the reference.
            if (collision.IsNull())
            {
                Debug::Log((std::string("CollisionLogger.") + what + " without a collision").c_str(), self);
                return;
            }
            // A missing contact array counts as 0 and reads "0 contacts"; only a count of exactly
            // 1 takes the singular.
            const int contacts = collision->get_contacts().IsNull() ? 0 : collision->get_contacts().Length();
            Debug::Log((std::string("CollisionLogger.") + what + ": " +
                        Scripting::ToUTF8(collision->get_gameObject()->get_name()) + ", " +
                        std::to_string(contacts) + (contacts == 1 ? " contact" : " contacts"))
                           .c_str(),
                       self);
        }
    }

    void CollisionLogger::OnCollisionEnter(Ref<OrvanEngine::Collision> collision)
    {
        LogCollision("OnCollisionEnter", collision, this);
    }

    void CollisionLogger::OnCollisionExit(Ref<OrvanEngine::Collision> collision)
    {
        LogCollision("OnCollisionExit", collision, this);
    }
}

void RegisterOrvanDemoAssembly(ScriptingImagePtr image)
{
    using OrvanDemo::DemoBehaviour;
    // The engine API comes first: the behaviour derives from it.
    LoadScriptingAssembly("OrvanEngine.dll");
    // The base class handle is read here, as the builder is made, so the engine assembly has to be
    // loaded by now.
    Scripting::ClassBuilder<DemoBehaviour> builder(image, "OrvanDemo", "DemoBehaviour",
                                                   OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(builder, m_Greeting);
    ORVAN_SCRIPTING_FIELD(builder, m_WaitSeconds);
    // Spelled out rather than left to the macro in order to pass the private attribute, although
    // the C++ member is public.
    builder.Field("m_Updates", &DemoBehaviour::m_Updates, kFieldAttributePrivate);
    ORVAN_SCRIPTING_METHOD(builder, Awake);
    // The C++ signature promises only an Object, so the registration states that the result is an
    // enumerator.
    ORVAN_SCRIPTING_METHOD(builder, Start).ReturnsEnumerator();
    ORVAN_SCRIPTING_METHOD(builder, Update);
    // Comes last, once the builder holds every field and method.
    builder.Register();

    using OrvanDemo::CollisionLogger;
    Scripting::ClassBuilder<CollisionLogger> logger(image, "OrvanDemo", "CollisionLogger",
                                                    OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(logger, OnCollisionEnter);
    ORVAN_SCRIPTING_METHOD(logger, OnCollisionExit);
    logger.Register();
}
