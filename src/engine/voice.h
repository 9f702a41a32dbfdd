#pragma once
// One voice of the synthesiser, as far as per-voice tables see it: its index
// (0 .. voice count - 1, its position in the synthesiser's voice list)
// selects the voice's slot in every per-voice array.
//
// Blocks that belong to a voice receive a pointer to it and only pass it on.

namespace vlmk {

class Voice
{
public:
    Voice() = default;
    virtual ~Voice() = default;

    int get_index() const noexcept { return index; }
    void set_index (int i) noexcept { index = i; }

protected:
    int index = -1;   // -1 until the voice joins a synthesiser

private:
    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;
};

} // namespace vlmk
