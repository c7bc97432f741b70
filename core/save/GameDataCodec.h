#pragma once

// GameData to and from the bytes of the save file "RaceGameData": one binary-format stream of
// the graph, with the class and member names the runtime's binary serialiser gives these records.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameData.h"
#include "core/save/Nrbf.h"

// The code library the stream names for our five record classes.
inline constexpr std::string_view GAME_LIBRARY_NAME =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

enum class DecodeStatus
{
    Ok,           // data holds the graph
    NotGameData,  // a well-formed stream whose root object is something else
    Damaged,      // not a well-formed stream, or a GameData laid out otherwise than we write it
    Unsupported,  // a stream in a part of the format we never write (a rectangular array, say)
};

// What a load found: the graph, or whether the file is foreign or damaged and why.
struct DecodeResult
{
    DecodeStatus status = DecodeStatus::Damaged;
    std::optional<GameData> data;    // set when Ok
    std::string error;               // one-line reason when not Ok
    std::vector<std::string> notes;  // when Ok: entries taken from the default graph or left unused

    bool Ok() const { return status == DecodeStatus::Ok; }
};

// The graph the runtime's serialiser would build for `data`.
nrbf::Graph GameDataToGraph(const GameData& data);
std::vector<std::uint8_t> EncodeGameData(const GameData& data);

// The graph must hold exactly the classes, members, member types and dictionary members that
// GameDataToGraph writes, each object held once; anything else is Damaged, with the byte
// offset of the fault when the graph was read from a stream. Only arrays of another length
// than ours (a build with more or fewer characters, guns, levels or skins) are taken as far
// as they go: missing or null entries keep the default graph's value and entries beyond our
// fixed lengths are ignored, each with a note. The wallet must hold "balance", "brick" and
// "wins"; keys of its own are kept.
DecodeResult GameDataFromGraph(const nrbf::Graph& graph);
DecodeResult DecodeGameData(std::span<const std::uint8_t> bytes);
