"""Asset generator of the FreeCell game: every picture, layout, table and sound."""
