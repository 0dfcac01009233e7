"""What the Solvanta record generators share: the encodings that several record layouts use."""


def hex_pairs(text, count=4):
    """A serial or account number: the character pairs 1-2, 3-4, ... of the text, each pair a
    hexadecimal byte, a missing pair 0."""
    out = []
    for k in range(count):
        pair = text[2 * k:2 * k + 2]
        out.append(int(pair, 16) if pair else 0)
    return out
