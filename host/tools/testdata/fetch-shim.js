// Fixture: text that would end a careless raw string literal: )" )js" )__" and quotes " ' \ \n
const origin = "__MOXLIN_ASSET_ORIGIN__";
const sample = `é ✓ ${origin}`;
