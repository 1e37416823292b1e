// The event manager's test panel and its random stream of test events.

#include "App/Scripts/Analytics/EventManager.h"

#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUIUtility.h"

namespace AppScripts::Corvalin
{
    using OrvanEngine::GUI;
    using OrvanEngine::Rect;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Start and stop both name the repeating call by this one text, so it has to change
        // together with the method's own name.
        constexpr char kRandomMethod[] = "SendRandomTestEvent";

        Ref<TextDictionary> TestDictionary()
        {
            const Ref<TextDictionary> data = Scripting::NewDictionary<StringRef, StringRef>();
            data->Add(NewString(EventManager::kTestKey), NewString(EventManager::kTestValue));
            return data;
        }
    }

    void EventManager::OnGUI()
    {
        // Dividing by one more than the count leaves a half-cell margin at each edge, because
        // cells are centred on whole multiples of the size: 1000 pixels and 4 columns give 200,
        // with centres at 200 to 800. This comes before the visibility check so that the sizes
        // follow the screen while the panel is hidden.
        cellWidth = std::int32_t(float(OrvanEngine::Screen::get_width()) / float(gridColumns + 1));
        cellHeight = std::int32_t(float(OrvanEngine::Screen::get_height()) / float(gridRows + 1));
        if (!panelVisible)
            return;
        const float w = float(cellWidth);
        const float h = float(cellHeight);
        const float c = float(gridColumns);
        // The halving is done on integers, so an odd width of 201 gives 100 and cell corners stay
        // on whole pixels.
        const float halfW = float(cellWidth / 2);
        const float halfH = float(cellHeight / 2);

        // Two cells wide and flush with the last column: with 4 columns of 200 it runs from 500 to
        // 900, where the left-hand button, running from 100 to 500, ends.
        if (GUI::Button(Rect((c - 0.5f) * w - w, h - halfH, 2.0f * w, h), NewString(kLogEventDataLabel)))
            LogEvent(NewString(kLogEventName), TestDictionary());
        if (GUI::Button(Rect(1.5f * w - w, h - halfH, 2.0f * w, h), NewString(testRunning ? kStopLabel : kStartLabel)))
        {
            if (testRunning)
                StopTestEvents();
            else
                StartTestEvents();
        }
        for (std::int32_t i = 0; i < eventNames.Length(); ++i)
        {
            // Names fill the grid row by row, and the added 3 leaves the first two rows to the
            // wide buttons. With 4 columns, index 5 lands in column 2, row 4. gridColumns is a
            // divisor here and must not be zero.
            const Rect cell(float(i % gridColumns + 1) * w - halfW, float(i / gridColumns + 3) * h - halfH, w, h);
            if (GUI::Button(cell, eventNames[i]))
                SendTestEvent(eventNames[i]);
        }
        if (GUI::Button(Rect(1.5f * w - w, 2.0f * h - halfH, 2.0f * w, h), NewString(kTimedStartLabel)))
            LogTimedEvent(NewString(kTimedTestName), TestDictionary());
        if (GUI::Button(Rect((c - 0.5f) * w - w, 2.0f * h - halfH, 2.0f * w, h), NewString(kTimedEndLabel)))
            EndTimedEvent(NewString(kTimedTestName));
    }

    void EventManager::StartTestEvents()
    {
        testRunning = true;
        // The first event comes after 0.3 seconds and the following ones 0.1 seconds apart. The
        // panel calls this only while testRunning is false, which keeps a second repeating call
        // from being added.
        InvokeRepeating(NewString(kRandomMethod), 0.3f, 0.1f);
    }

    void EventManager::StopTestEvents()
    {
        testRunning = false;
        CancelInvoke(NewString(kRandomMethod));
    }

    void EventManager::SendRandomTestEvent()
    {
        // The length itself is passed as the upper bound, which relies on the integer Range
        // leaving that bound out.
        SendTestEvent(eventNames[OrvanEngine::Random::Range(std::int32_t(0), eventNames.Length())]);
    }

    void EventManager::SendTestEvent(StringRef name)
    {
        if (name == nullptr)
            return;
        // Built on the first call and kept. The stored numbers are positions in kEventNames, so
        // the cases below must be kept in the order of that array.
        if (testDispatch == nullptr)
        {
            testDispatch = Scripting::NewDictionary<StringRef, std::int32_t>();
            for (std::int32_t i = 0; i < 16; ++i)
                testDispatch->Add(NewString(kEventNames[i]), i);
            // The idle name is known to the table, but 16 has no case of its own, so it ends in
            // the default branch and sends nothing.
            testDispatch->Add(NewString(kIdleName), 16);
        }
        std::int32_t index = -1;
        // The match is exact, case included; a name outside the table leaves here.
        if (!testDispatch->TryGetValue(name, index))
            return;
        const StringRef itemId = NewString(kTestItemId);
        switch (index)
        {
        case 0:
            SceneStart(kTestSceneId, NewString(kTestSceneName));
            break;
        case 1:
            ButtonClick(NewString(kTestButtonName));
            break;
        case 2:
            LootAppend(NewString(kTestLootName), kLootAppendVolume);
            break;
        case 3:
            LootConsume(NewString(kTestLootName), kLootConsumeVolume, NewString(kTestTarget));
            break;
        case 4:
            LevelStart(NewString(kTestLevelName), NewString(kTestMode));
            break;
        case 5:
            LevelWin(NewString(kTestLevelName), NewString(kTestMode));
            break;
        case 6:
            LevelLose(NewString(kTestLevelName), NewString(kTestMode));
            break;
        case 7:
            GameOver(NewString(kTestMode));
            break;
        case 8:
            InAppShopButtonClick();
            break;
        case 9:
            InAppItemButtonClick(NewString(kTestItemName), itemId);
            break;
        case 10:
            InAppPurchaseCompleted(itemId);
            break;
        case 11:
            InAppPurchaseFailed(itemId);
            break;
        case 12:
            InAppPurchaseCancelled(itemId);
            break;
        case 13:
            InAppPurchaseRefunded(itemId);
            break;
        case 14:
            InAppPurchaseRestored(true);
            break;
        case 15:
            LogEvent(NewString(kTestEventName), TestDictionary());
            break;
        default:
            break;
        }
    }
}
