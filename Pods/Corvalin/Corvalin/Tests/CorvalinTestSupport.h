#pragma once
// A fixture with an app home and a main bundle of its own (an "Info.plist"
// naming the app, and the model resource), and a fresh shared store.

#include "Platform/Foundation/NSBundle.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Tests/Support/TempAppHomeTest.h"

#include <filesystem>
#include <fstream>
#include <string>

class CorvalinTest : public TempAppHomeTest
{
protected:
    void SetUp() override
    {
        TempAppHomeTest::SetUp();
        m_Bundle = m_Home / "Demo.app";
        std::filesystem::create_directories(m_Bundle / "CorvalinModel.momd");
        WriteInfo("<key>CFBundleDisplayName</key><string>Demo Player</string>"
                  "<key>CFBundleIdentifier</key><string>org.orvan.demo</string>"
                  "<key>CFBundleVersion</key><string>7</string>");
        FoundationSetMainBundlePath(m_Bundle.string());
        ResetStore();
    }
    void TearDown() override
    {
        ResetStore();
        FoundationSetMainBundlePath("");
        TempAppHomeTest::TearDown();
    }

    void WriteInfo(const std::string& entries)
    {
        std::ofstream(m_Bundle / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" << entries << "</dict></plist>";
    }
    static void ResetStore()
    {
        QNAnalyticsDBManager::sharedManager().setEventDataAccess(nullptr);
        QNAnalyticsDBManager::sharedManager().setSsidDataAccess(nullptr);
        QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
    }
    std::filesystem::path StoreFolder() const { return m_Home / "Library/Application Support/Demo Player"; }

    std::filesystem::path m_Bundle;
};
